#include "platform/net/RtmpAddress.h"

#include <algorithm>

namespace net {

const char* rtmpAddressProblem(std::string_view url) {
  size_t hostStart = 0;
  if (url.starts_with("rtmp://"))
    hostStart = 7;
  else if (url.starts_with("rtmps://"))
    hostStart = 8;
  else
    return "is not an rtmp:// or rtmps:// address";
  if (url.size() > kMaxRtmpAddressBytes)
    return "is longer than 1024 bytes";
  for (unsigned char c : url) {
    // Blanks, control bytes or anything beyond ASCII: not one plain address.
    if (c <= 0x20 || c >= 0x7f)
      return "holds blanks, control bytes or text beyond ASCII";
  }
  // A second scheme inside means several addresses run together.
  if (url.find("://", hostStart) != std::string_view::npos)
    return "holds more than one address";
  const size_t hostEnd = url.find('/', hostStart);
  if (hostEnd == std::string_view::npos)
    return "names no application and stream";
  std::string_view host = url.substr(hostStart, hostEnd - hostStart);
  if (host.find('@') != std::string_view::npos)
    return "carries a user part, which the kit does not send";
  if (host.find_first_of("?#[]") != std::string_view::npos)
    return "names no plain host";
  if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5)
      return "has a port outside 1 to 65535";
    unsigned value = 0;
    for (char c : port) {
      if (c < '0' || c > '9')
        return "has a port outside 1 to 65535";
      value = value * 10 + unsigned(c - '0');
    }
    if (value < 1 || value > 65535)
      return "has a port outside 1 to 65535";
    host = host.substr(0, colon);
  }
  if (host.empty())
    return "names no host";
  // Publishing needs an application and a stream, both before any query (which may hold
  // slashes of its own).
  const std::string_view rest = url.substr(hostEnd + 1);
  const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  const size_t split = path.find('/');
  if (split == 0 || split == std::string_view::npos || split + 1 == path.size())
    return "names no application and stream";
  if (rest.size() - (split + 1) > kMaxRtmpStreamBytes)
    return "has a stream longer than 960 bytes";
  return nullptr;
}

bool isPublishableRtmpAddress(std::string_view url) {
  return rtmpAddressProblem(url) == nullptr;
}

namespace {

constexpr std::string_view kHidden = "****";

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// Where an address quoted in a text ends.
bool endsAddress(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

}  // namespace

std::string maskedAddress(std::string_view url, StreamKey key) {
  // A scheme only where "://" follows letters of one: anything else is read from its start as a
  // host, so that a user part is hidden even in text that only looks like an address.
  size_t hostStart = 0;
  if (const size_t mark = url.find("://"); mark != std::string_view::npos && mark > 0) {
    bool plain = true;
    for (char c : url.substr(0, mark))
      plain = plain && isSchemeChar(c);
    if (plain)
      hostStart = mark + 3;
  }
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string_view::npos)
    hostEnd = url.size();
  std::string out(url.substr(0, hostStart));
  const std::string_view authority = url.substr(hostStart, hostEnd - hostStart);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    out += kHidden;
    out += authority.substr(at);
  } else {
    out += authority;
  }
  size_t queryStart = url.find_first_of("?#", hostEnd);
  if (queryStart == std::string_view::npos)
    queryStart = url.size();
  const std::string_view path = url.substr(hostEnd, queryStart - hostEnd);
  // Text that runs a second address on may carry a key or a user part anywhere in its path,
  // which is hidden whole, the key shown or not.
  const bool runsOn =
      url.substr(hostStart, queryStart - hostStart).find("://") != std::string_view::npos;
  if ((key == StreamKey::Hidden || runsOn) && !path.empty()) {
    // The key and all after it: a query may hold slashes of its own, so the key's start is
    // looked for before the query only.
    const size_t keyStart = hostEnd + (runsOn ? path.find('/') : path.rfind('/')) + 1;
    out += url.substr(hostEnd, keyStart - hostEnd);
    if (keyStart < url.size())
      out += kHidden;
    return out;
  }
  out += path;
  if (queryStart < url.size()) {
    out += url[queryStart];
    out += kHidden;
  }
  return out;
}

std::string maskedAddresses(std::string_view text) {
  constexpr std::string_view kMark = "://";
  constexpr std::string_view kEscapedMark = ":\\/\\/";
  std::string out;
  size_t copied = 0;  // text before this is in `out`
  size_t from = 0;    // where the next mark is looked for
  for (;;) {
    const size_t plain = text.find(kMark, from);
    const size_t escaped = text.find(kEscapedMark, from);
    const size_t mark = std::min(plain, escaped);
    if (mark == std::string_view::npos)
      break;
    const size_t markLength = mark == plain ? kMark.size() : kEscapedMark.size();
    size_t start = mark;
    while (start > copied && isSchemeChar(text[start - 1]))
      --start;
    if (start == mark) {
      // No scheme before it: not an address.
      from = mark + markLength;
      continue;
    }
    size_t end = mark + markLength;
    while (end < text.size() && !endsAddress(text[end]))
      ++end;
    out.append(text.substr(copied, start - copied));
    std::string address(text.substr(start, end - start));
    if (mark == escaped) {
      std::string unescaped;
      for (size_t i = 0; i < address.size(); ++i) {
        if (address[i] == '\\' && i + 1 < address.size() && address[i + 1] == '/')
          continue;
        unescaped += address[i];
      }
      address = std::move(unescaped);
    }
    out += maskedAddress(address);
    copied = from = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace net
