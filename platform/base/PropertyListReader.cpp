/*
 * Parses XML property-list text into a Value with a hand-written recursive-descent reader. Reader
 * keeps a single position into the text. readDocument accepts one value element, either bare or
 * wrapped in <plist>, and readValue branches on the element name to readDict, readArray, or
 * readSimple followed by a conversion of the text. Each step that can fail returns false or
 * nullopt at the first fault, and fail records that first message with the line it came from.
 * PropertyListReader::read runs the reader and passes on its error, or the text of an exception
 * thrown inside, as the error.
 */
#include "platform/base/PropertyListReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "platform/base/Crypto.h"
#include "platform/base/PropertyList.h"
#include "platform/base/Text.h"

namespace base {

namespace {

bool isXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
  return Text::trimAscii(s, Text::AsciiSpace::BlanksAndLineBreaks);
}

// A small XML reader for exactly the property-list vocabulary. It keeps a position into the
// text and stops at the first fault with a message; recursion is bounded by kMaxDepth.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> readDocument() {
    skipMisc();
    Tag tag;
    if (!readTag(tag))
      return std::nullopt;
    std::optional<Value> root;
    // A closing tag such as </plist> in first place goes to readValue, which refuses it.
    if (tag.name == "plist" && !tag.closing) {
      if (tag.selfClosing)
        return fail("empty property list");
      skipMisc();
      Tag inner;
      if (!readTag(inner))
        return std::nullopt;
      // "<plist></plist>" holds no value and is refused, just like "<plist/>".
      if (inner.closing)
        return fail("empty property list");
      root = readValue(inner, 1);
      if (!root)
        return std::nullopt;
      skipMisc();
      if (!expectClosing("plist"))
        return std::nullopt;
    } else {
      root = readValue(tag, 1);
      if (!root)
        return std::nullopt;
    }
    skipMisc();
    // Anything after the root except comments, declarations and white space is refused, so two
    // root values are never accepted.
    if (pos_ < text_.size())
      return fail("unexpected content after the property list");
    return root;
  }

  const std::string& error() const { return error_; }

 private:
  struct Tag {
    std::string name;
    bool closing = false;      // </name>
    bool selfClosing = false;  // <name/>
  };

  std::nullopt_t fail(const std::string& message) {
    if (error_.empty()) {
      size_t line = 1;
      for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n')
          ++line;
      }
      error_ = "line " + std::to_string(line) + ": " + message;
    }
    return std::nullopt;
  }

  bool startsWith(std::string_view prefix) const {
    // When pos_ equals the size, the view is empty, so every prefix test is false at the end of
    // the text.
    return text_.substr(pos_).substr(0, prefix.size()) == prefix;
  }

  // Skips white space, comments, processing instructions and a document type declaration.
  bool skipMisc() {
    // These may follow one another in any order, for example a declaration, then a comment, then a
    // DOCTYPE, so the loop runs until none is left.
    for (;;) {
      while (pos_ < text_.size() && isXmlSpace(text_[pos_]))
        ++pos_;
      if (startsWith("<?")) {
        if (!skipPast("?>"))
          return false;
      } else if (startsWith("<!--")) {
        if (!skipPast("-->"))
          return false;
      } else if (startsWith("<!DOCTYPE")) {
        if (!skipDoctype())
          return false;
      } else {
        return true;
      }
    }
  }

  bool skipPast(std::string_view end) {
    const size_t found = text_.find(end, pos_);
    if (found == std::string_view::npos) {
      // Moving to the end makes every later step see the end of the text too.
      pos_ = text_.size();
      fail("unterminated markup");
      return false;
    }
    pos_ = found + end.size();
    return true;
  }

  // Brackets count the internal subset, and quotes are tracked as well. A '>' inside [...] or
  // inside quotes therefore does not end the declaration: <!DOCTYPE p [<!ENTITY a 'x>'>]> ends
  // only at its last '>'.
  bool skipDoctype() {
    int brackets = 0;
    char quote = 0;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == '>' && brackets <= 0) {
        ++pos_;
        return true;
      }
    }
    fail("unterminated document type declaration");
    return false;
  }

  static bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
  }

  // Reads "<name attr="..."...>", "<name/>" or "</name>"; attributes are checked for form
  // and ignored.
  bool readTag(Tag& tag) {
    if (pos_ >= text_.size()) {
      fail("unexpected end of the document");
      return false;
    }
    if (text_[pos_] != '<') {
      fail("expected an element");
      return false;
    }
    ++pos_;
    tag = Tag{};
    if (pos_ < text_.size() && text_[pos_] == '/') {
      tag.closing = true;
      ++pos_;
    }
    const size_t nameStart = pos_;
    while (pos_ < text_.size() && isNameChar(text_[pos_]))
      ++pos_;
    tag.name = std::string(text_.substr(nameStart, pos_ - nameStart));
    if (tag.name.empty()) {
      fail("expected an element name");
      return false;
    }
    for (;;) {
      while (pos_ < text_.size() && isXmlSpace(text_[pos_]))
        ++pos_;
      if (pos_ >= text_.size()) {
        fail("unterminated element <" + tag.name + ">");
        return false;
      }
      const char c = text_[pos_];
      if (c == '>') {
        ++pos_;
        return true;
      }
      // A '/' ends a start tag only when it is followed directly by '>'. Closing tags cannot be
      // self-closing.
      if (c == '/' && !tag.closing && pos_ + 1 < text_.size() && text_[pos_ + 1] == '>') {
        tag.selfClosing = true;
        pos_ += 2;
        return true;
      }
      // Closing tags take no attributes, so anything after their name other than '>' is malformed.
      if (tag.closing || !isNameChar(c)) {
        fail("malformed element <" + tag.name + ">");
        return false;
      }
      // Reads the attribute name, then '=', then a quoted value that is skipped unread. Only the
      // matching quote ends the value, so it may contain '>'.
      while (pos_ < text_.size() && isNameChar(text_[pos_]))
        ++pos_;
      while (pos_ < text_.size() && isXmlSpace(text_[pos_]))
        ++pos_;
      if (pos_ >= text_.size() || text_[pos_] != '=') {
        fail("malformed attribute in <" + tag.name + ">");
        return false;
      }
      ++pos_;
      while (pos_ < text_.size() && isXmlSpace(text_[pos_]))
        ++pos_;
      if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
        fail("malformed attribute in <" + tag.name + ">");
        return false;
      }
      const char quote = text_[pos_++];
      const size_t end = text_.find(quote, pos_);
      if (end == std::string_view::npos) {
        fail("unterminated attribute in <" + tag.name + ">");
        return false;
      }
      pos_ = end + 1;
    }
  }

  bool expectClosing(std::string_view name) {
    Tag tag;
    if (!readTag(tag))
      return false;
    if (!tag.closing || tag.name != name) {
      fail("expected </" + std::string(name) + ">");
      return false;
    }
    return true;
  }

  // Character data up to the next element, with references decoded, CDATA sections taken as
  // they stand, comments dropped and line ends normalised to "\n".
  bool readText(std::string& out) {
    // Stops at the '<' of the next element or closing tag without consuming it. Reaching the end
    // here is an error, because text always lies inside an element.
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '<') {
        if (startsWith("<![CDATA[")) {
          pos_ += 9;
          const size_t end = text_.find("]]>", pos_);
          if (end == std::string_view::npos) {
            fail("unterminated CDATA section");
            return false;
          }
          appendNormalised(out, text_.substr(pos_, end - pos_));
          pos_ = end + 3;
          continue;
        }
        if (startsWith("<!--")) {
          if (!skipPast("-->"))
            return false;
          continue;
        }
        return true;
      }
      if (c == '&') {
        if (!readReference(out))
          return false;
        continue;
      }
      // Plain text is copied in one chunk, up to the next markup or reference.
      const size_t next = text_.find_first_of("<&", pos_);
      const size_t end = next == std::string_view::npos ? text_.size() : next;
      appendNormalised(out, text_.substr(pos_, end - pos_));
      pos_ = end;
    }
    fail("unexpected end of the document");
    return false;
  }

  static void appendNormalised(std::string& out, std::string_view chunk) {
    for (size_t i = 0; i < chunk.size(); ++i) {
      // A CR LF pair and a lone CR each become one LF, so "a\r\nb\rc" gives "a\nb\nc".
      if (chunk[i] == '\r') {
        out.push_back('\n');
        if (i + 1 < chunk.size() && chunk[i + 1] == '\n')
          ++i;
      } else {
        out.push_back(chunk[i]);
      }
    }
  }

  bool readReference(std::string& out) {
    const size_t end = text_.find(';', pos_);
    // A name longer than 11 characters between '&' and ';' is refused, which still allows
    // "#x10FFFF" and "#1114111". This bound stops a stray '&' from reaching a ';' far away.
    if (end == std::string_view::npos || end - pos_ > 12) {
      fail("malformed character reference");
      return false;
    }
    const std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (name == "lt") {
      out.push_back('<');
    } else if (name == "gt") {
      out.push_back('>');
    } else if (name == "amp") {
      out.push_back('&');
    } else if (name == "quot") {
      out.push_back('"');
    } else if (name == "apos") {
      out.push_back('\'');
    } else if (name.size() > 1 && name[0] == '#') {
      std::string_view digits = name.substr(1);
      int base = 10;
      if (digits[0] == 'x' || digits[0] == 'X') {
        base = 16;
        digits.remove_prefix(1);
      }
      uint32_t cp = 0;
      auto result = std::from_chars(digits.data(), digits.data() + digits.size(), cp, base);
      // Code points above U+10FFFF and UTF-16 surrogate halves are not characters. So "&#xD800;"
      // fails, while "&#x41;" gives 'A'.
      if (digits.empty() || result.ec != std::errc() ||
          result.ptr != digits.data() + digits.size() || cp > 0x10FFFF ||
          (cp >= 0xD800 && cp <= 0xDFFF)) {
        fail("bad character reference &" + std::string(name) + ";");
        return false;
      }
      Text::appendUtf8(out, static_cast<char32_t>(cp));
    } else {
      fail("unknown entity &" + std::string(name) + ";");
      return false;
    }
    return true;
  }

  // The text content of a simple element whose start tag has been read.
  bool readSimple(const Tag& tag, std::string& out) {
    // A self-closing element has empty content, so <string/> is the empty string.
    if (tag.selfClosing)
      return true;
    if (!readText(out))
      return false;
    return expectClosing(tag.name);
  }

  std::optional<Value> readValue(const Tag& tag, int depth) {
    if (tag.closing)
      return fail("unexpected </" + tag.name + ">");
    // Depth counts element levels, starting at 1 for the root, and each dict or array passes depth
    // + 1 to its children. At most kMaxDepth levels are read, which bounds the recursion.
    if (depth > PropertyList::kMaxDepth)
      return fail("nested too deeply");
    const std::string& name = tag.name;
    if (name == "dict")
      return readDict(tag, depth);
    if (name == "array")
      return readArray(tag, depth);
    // <true/> is the usual form. <true></true> is allowed only with white space inside.
    if (name == "true" || name == "false") {
      if (!tag.selfClosing) {
        std::string content;
        if (!readSimple(tag, content))
          return std::nullopt;
        if (!trim(content).empty())
          return fail("<" + name + "> takes no content");
      }
      return Value(name == "true");
    }
    std::string content;
    if (!readSimple(tag, content))
      return std::nullopt;
    // String content is not trimmed, so its white space is kept.
    if (name == "string")
      return Value(std::move(content));
    if (name == "integer")
      return readInteger(trim(content));
    if (name == "real")
      return readReal(trim(content));
    if (name == "data") {
      auto bytes = Crypto::base64Decode(content);
      if (!bytes)
        return fail("bad base64 in <data>");
      return Value(std::move(*bytes));
    }
    if (name == "date") {
      auto seconds = PropertyList::parseDate(trim(content));
      if (!seconds)
        return fail("bad date \"" + std::string(trim(content)).substr(0, 40) + "\"");
      return Value(Value::Date{*seconds});
    }
    return fail("unknown element <" + name + ">");
  }

  std::optional<Value> readDict(const Tag& tag, int depth) {
    Value::Dictionary items;
    if (tag.selfClosing)
      return Value(std::move(items));
    for (;;) {
      if (!skipMisc())
        return std::nullopt;
      Tag keyTag;
      if (!readTag(keyTag))
        return std::nullopt;
      // A closing tag ends the dictionary only if it is </dict>; a value element where a key
      // should be is refused below.
      if (keyTag.closing) {
        if (keyTag.name != "dict")
          return fail("expected </dict>");
        return Value(std::move(items));
      }
      if (keyTag.name != "key")
        return fail("expected <key> in <dict>");
      std::string key;
      if (!readSimple(keyTag, key))
        return std::nullopt;
      if (!skipMisc())
        return std::nullopt;
      Tag valueTag;
      if (!readTag(valueTag))
        return std::nullopt;
      if (valueTag.closing)
        return fail("key \"" + key.substr(0, 40) + "\" has no value");
      auto value = readValue(valueTag, depth + 1);
      if (!value)
        return std::nullopt;
      // A repeated key keeps the later value.
      items.insert_or_assign(std::move(key), std::move(*value));
    }
  }

  std::optional<Value> readArray(const Tag& tag, int depth) {
    Value::Array items;
    if (tag.selfClosing)
      return Value(std::move(items));
    for (;;) {
      if (!skipMisc())
        return std::nullopt;
      Tag itemTag;
      if (!readTag(itemTag))
        return std::nullopt;
      if (itemTag.closing) {
        if (itemTag.name != "array")
          return fail("expected </array>");
        return Value(std::move(items));
      }
      auto value = readValue(itemTag, depth + 1);
      if (!value)
        return std::nullopt;
      items.push_back(std::move(*value));
    }
  }

  // The sign is taken apart and the magnitude is read as an unsigned 64-bit number, so both the
  // full unsigned range and INT64_MIN fit. "-9223372036854775808" has magnitude 2^63, which cannot
  // be negated as an int64, so it is returned as INT64_MIN directly.
  std::optional<Value> readInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    uint64_t magnitude = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
      return fail("bad integer \"" + std::string(text.substr(0, 40)) + "\"");
    }
    if (negative) {
      if (magnitude > (uint64_t{1} << 63))
        return fail("integer out of range");
      return Value(magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude));
    }
    // Non-negative integers are built from an unsigned long long.
    return Value(static_cast<unsigned long long>(magnitude));
  }

  std::optional<Value> readReal(std::string_view text) {
    std::string lower;
    // Only ASCII letters are lowered, so the special words match in any case, such as "NaN" or
    // "-Infinity".
    for (char c : text)
      lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    if (lower == "nan")
      return Value(std::nan(""));
    if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
      return Value(HUGE_VAL);
    }
    if (lower == "-inf" || lower == "-infinity")
      return Value(-HUGE_VAL);
    std::string_view digits = text;
    // from_chars takes no leading '+', so it is removed here; a '-' is left for from_chars to
    // read.
    if (!digits.empty() && digits[0] == '+')
      digits.remove_prefix(1);
    double d = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), d,
                                  std::chars_format::general);
    if (digits.empty() || result.ptr != digits.data() + digits.size() ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)) {
      return fail("bad real \"" + std::string(text.substr(0, 40)) + "\"");
    }
    // On overflow or underflow, from_chars leaves d unchanged, so strtod is run to get the
    // out-of-range result: "1e400" gives infinity.
    if (result.ec == std::errc::result_out_of_range) {
      d = std::strtod(std::string(digits).c_str(), nullptr);
    }
    return Value(d);
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::optional<Value> PropertyListReader::read(std::string_view text, std::string* error) {
  Reader reader(text);
  // The reader reports faults through its return values. The catch covers exceptions from the
  // calls it makes, such as a failed allocation, so read answers nullopt instead of throwing.
  try {
    auto value = reader.readDocument();
    if (!value && error)
      *error = reader.error();
    return value;
  } catch (const std::exception& ex) {
    if (error)
      *error = ex.what();
    return std::nullopt;
  }
}

}  // namespace base
