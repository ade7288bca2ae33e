/*
 * Reads the parts of a received Request on demand. Header and cookie lookups walk the recorded
 * fields in order and answer the first match. The form, query and multipart readers parse the
 * stored body or text again on each call, since nothing is cached.
 */
#include "site-sim/Request.h"

#include "platform/base/Text.h"
#include "site-sim/Ascii.h"

namespace sitesim {

namespace {

std::string_view trim(std::string_view s) {
  return Ascii::trim(s);
}

// The value of a parameter such as boundary="x" or name="y" in a header value.
std::optional<std::string> parameter(std::string_view value, std::string_view key) {
  size_t pos = 0;
  while (pos < value.size()) {
    size_t semi = value.find(';', pos);
    std::string_view item =
        trim(value.substr(pos, semi == std::string_view::npos ? semi : semi - pos));
    pos = semi == std::string_view::npos ? value.size() : semi + 1;
    size_t eq = item.find('=');
    // Whole keys are compared with case ignored, so looking for "name" in `form-data; name="a";
    // filename="b.txt"` skips filename and answers "a"; items without '=' are skipped.
    if (eq == std::string_view::npos || !Ascii::equalsIgnoringCase(trim(item.substr(0, eq)), key))
      continue;
    std::string_view v = trim(item.substr(eq + 1));
    // Only a matching pair of quotes comes off: `"x"` gives x, and a lone `"x` stays as it is.
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
      v = v.substr(1, v.size() - 2);
    return std::string(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (Ascii::equalsIgnoringCase(n, name))
      return v;
  }
  return std::nullopt;
}

std::string Request::headerOr(std::string_view name, std::string_view fallback) const {
  auto v = header(name);
  return v ? *v : std::string(fallback);
}

// Unlike header(), the name must match exactly, case included; the first of repeated names wins.
std::optional<std::string> Request::queryValue(std::string_view name) const {
  for (const auto& [n, v] : query) {
    if (n == name)
      return v;
  }
  return std::nullopt;
}

// Collects from every Cookie field in order, splitting on ';' and the first '='. Pieces without
// '=' are dropped, and names and values are trimmed but not decoded. Repeated names are all kept,
// so cookie() answers the first.
Request::Pairs Request::cookies() const {
  Pairs out;
  for (const auto& [n, v] : headers) {
    if (!Ascii::equalsIgnoringCase(n, "Cookie"))
      continue;
    std::string_view rest = v;
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      std::string_view item = trim(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
      size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        continue;
      out.emplace_back(std::string(trim(item.substr(0, eq))),
                       std::string(trim(item.substr(eq + 1))));
    }
  }
  return out;
}

std::optional<std::string> Request::cookie(std::string_view name) const {
  for (const auto& [n, v] : cookies()) {
    if (n == name)
      return v;
  }
  return std::nullopt;
}

// Parses the body whatever its Content-Type says.
Request::Pairs Request::formFields() const {
  return parseQuery(body);
}

std::vector<FormPart> Request::multipartParts() const {
  std::vector<FormPart> parts;
  auto type = header("Content-Type");
  if (!type || type->find("multipart/form-data") == std::string::npos)
    return parts;
  auto boundary = parameter(*type, "boundary");
  if (!boundary || boundary->empty())
    return parts;
  // Text before the first delimiter is skipped; each part must start with the delimiter and CRLF,
  // and "--" right after a delimiter ends the list.
  const std::string delimiter = "--" + *boundary;
  std::string_view data = body;
  size_t pos = data.find(delimiter);
  while (pos != std::string_view::npos) {
    pos += delimiter.size();
    if (data.substr(pos, 2) == "--")
      break;  // closing delimiter
    // Any malformed part throws away the parts already found and answers an empty list, as for a
    // body that is not multipart.
    if (data.substr(pos, 2) != "\r\n")
      return {};
    pos += 2;
    size_t headersEnd = data.find("\r\n\r\n", pos);
    if (headersEnd == std::string_view::npos)
      return {};
    FormPart part;
    std::string_view head = data.substr(pos, headersEnd - pos);
    size_t lineStart = 0;
    while (lineStart <= head.size()) {
      size_t lineEnd = head.find("\r\n", lineStart);
      std::string_view line =
          head.substr(lineStart, lineEnd == std::string_view::npos ? lineEnd : lineEnd - lineStart);
      size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string_view name = trim(line.substr(0, colon));
        std::string_view value = trim(line.substr(colon + 1));
        if (Ascii::equalsIgnoringCase(name, "Content-Disposition")) {
          // A part without a name parameter gets an empty name; filename stays unset when absent.
          part.name = parameter(value, "name").value_or("");
          part.filename = parameter(value, "filename");
        } else if (Ascii::equalsIgnoringCase(name, "Content-Type")) {
          part.contentType = std::string(value);
        }
      }
      if (lineEnd == std::string_view::npos)
        break;
      lineStart = lineEnd + 2;
    }
    size_t contentStart = headersEnd + 4;
    // A part's bytes end before the CRLF that precedes the next delimiter; stepping past that CRLF
    // leaves pos on the delimiter for the next round.
    size_t next = data.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos)
      return {};
    part.bytes = std::string(data.substr(contentStart, next - contentStart));
    parts.push_back(std::move(part));
    pos = next + 2;
  }
  return parts;
}

Request::Pairs Request::parseQuery(std::string_view text) {
  Pairs out;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view item = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    // Empty items, as in "a=1&&b=2" or after a trailing '&', are skipped; "flag" without '=' gives
    // the pair (flag, "").
    if (item.empty())
      continue;
    size_t eq = item.find('=');
    std::string_view name = item.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
    out.emplace_back(percentDecode(name, true), percentDecode(value, true));
  }
  return out;
}

std::string Request::percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // An escape needs two hex digits after '%', otherwise the '%' is copied as is. With
    // plusIsSpace, "a%2Bb+c" gives "a+b c", because only a literal '+' becomes a space.
    if (c == '%' && i + 2 < text.size() && base::Text::hexDigitValue(text[i + 1]) >= 0 &&
        base::Text::hexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(base::Text::hexDigitValue(text[i + 1]) * 16 +
                               base::Text::hexDigitValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace sitesim
