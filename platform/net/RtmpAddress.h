#pragma once

#include <cstddef>
#include <string_view>

namespace net {

// Whether `url` is one push address the publisher can use: rtmp:// or rtmps://, then a host
// (no user part) with at most a port of 1 to 65535, an application and a stream, printable ASCII
// only. The bounds are librtmp's: it builds the publish commands, which carry the stream with
// its query, in 1 KB buffers, and it reads a port above 65535 as its default port, so an address
// beyond them connects somewhere and never publishes.
bool isPublishableRtmpAddress(std::string_view url);

inline constexpr size_t kMaxRtmpAddressBytes = 1024;
inline constexpr size_t kMaxRtmpStreamBytes = 960;

}  // namespace net
