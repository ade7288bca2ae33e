#include "platform/net/RtmpAddress.h"

namespace net {

bool isPublishableRtmpAddress(std::string_view url) {
  size_t hostStart = 0;
  if (url.starts_with("rtmp://"))
    hostStart = 7;
  else if (url.starts_with("rtmps://"))
    hostStart = 8;
  else
    return false;
  if (url.size() > kMaxRtmpAddressBytes)
    return false;
  for (unsigned char c : url) {
    // Blanks, control bytes or anything beyond ASCII: not one plain address.
    if (c <= 0x20 || c >= 0x7f)
      return false;
  }
  // A second scheme inside means several addresses run together.
  if (url.find("://", hostStart) != std::string_view::npos)
    return false;
  const size_t hostEnd = url.find('/', hostStart);
  if (hostEnd == std::string_view::npos)
    return false;
  std::string_view host = url.substr(hostStart, hostEnd - hostStart);
  if (host.find_first_of("@?#[]") != std::string_view::npos)
    return false;
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5)
      return false;
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9')
        return false;
      value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535)
      return false;
    host = host.substr(0, colon);
  }
  if (host.empty())
    return false;
  // Publishing needs an application and a stream, both before any query (which may hold
  // slashes of its own).
  const std::string_view rest = url.substr(hostEnd + 1);
  const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  const size_t split = path.find('/');
  if (split == 0 || split == std::string_view::npos || split + 1 == path.size())
    return false;
  return rest.size() - (split + 1) <= kMaxRtmpStreamBytes;
}

}  // namespace net
