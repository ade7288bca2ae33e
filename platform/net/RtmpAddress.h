#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// Whether `url` is one push address the publisher can use: rtmp:// or rtmps://, then a host
// (no user part) with at most a port of 1 to 65535, an application and a stream, printable ASCII
// only. The bounds are librtmp's: it builds the publish commands, which carry the stream with
// its query, in 1 KB buffers, and it reads a port above 65535 as its default port, so an address
// beyond them connects somewhere and never publishes.
bool isPublishableRtmpAddress(std::string_view url);
// Why `url` is no such address, in words that never quote it ("carries a user part, ..."), or
// null for one the publisher can use.
const char* rtmpAddressProblem(std::string_view url);

// An address as it may be logged or shown: every secret it carries hidden as "****". The user
// part before a host ("u:p@"), a query and a fragment (they carry tokens), and the stream key,
// the path's last part, together with whatever follows it. Whatever the scheme: a push address
// comes from the site, which may hand out any scheme (srt://, a misspelt one) or none at all
// (text without "://" is read as host, then path). `StreamKey::Shown` keeps the key (a watch
// address for one's own local ingest) and still hides the rest. Scheme, host, port and the path
// before the key stay, so that a reader can tell where the address points. Any text is taken,
// an address or not; one that runs a second address on has its whole path hidden, key shown
// or not.
enum class StreamKey { Hidden, Shown };
std::string maskedAddress(std::string_view url, StreamKey key = StreamKey::Hidden);

// A text with every address inside it masked as maskedAddress() masks one, the key hidden: a
// reply's message or body may quote a push address with its user part, key and query. An
// address starts at a scheme (letters, digits, "+", "-", "." before "://", or before ":\/\/" as
// JSON may escape it, whose slashes are then given back plain) and runs to the next blank,
// control byte, quote, angle bracket or byte beyond ASCII, so that it ends before the words
// around it in any language. The rest of the text stays as it is.
std::string maskedAddresses(std::string_view text);

inline constexpr size_t kMaxRtmpAddressBytes = 1024;
inline constexpr size_t kMaxRtmpStreamBytes = 960;

}  // namespace net
