#include "platform/base/Json.h"

#include <istream>
#include <nlohmann/json.hpp>
#include <streambuf>
#include <utility>
#include <vector>

#include "platform/base/Crypto.h"
#include "platform/base/PropertyList.h"
#include "platform/base/Text.h"

namespace base {

namespace {

using json = nlohmann::json;

// Builds a Value straight from the parser's events, so no intermediate json tree is made and
// the nesting depth is checked before a container is opened.
class ValueBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit ValueBuilder(const Json::ParseOptions& options) : options_(options) {}

  bool null() override { return add(Value()); }
  bool boolean(bool v) override { return add(Value(v)); }
  bool number_integer(number_integer_t v) override { return add(Value(int64_t{v})); }
  bool number_unsigned(number_unsigned_t v) override {
    return add(Value(static_cast<unsigned long long>(v)));
  }
  bool number_float(number_float_t v, const string_t&) override { return add(Value(v)); }
  // `v` is the lexer's own buffer, sized for the longest string read so far: a cut string, or
  // a short one after a long one, is copied out at its own size, so that a text cut to a few
  // kilobytes does not keep the megabytes it was read in.
  bool string(string_t& v) override {
    if (skipDepth_ > 0 || dropsNextItem())
      return true;
    std::string_view text = v;
    if (options_.maxStringCodePoints > 0 && text.size() > options_.maxStringCodePoints)
      text = Text::prefixCodePoints(text, options_.maxStringCodePoints);
    if (text.size() < v.size() || v.capacity() > 2 * text.size() + kSpareBytes)
      return add(Value(std::string(text)));
    return add(Value(std::move(v)));
  }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Value(Value::Dictionary())); }
  bool key(string_t& k) override {
    key_.assign(k);  // a copy, for the same reason
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value(Value::Array())); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t,
                   const std::string&,
                   const nlohmann::detail::exception& ex) override {
    std::string message = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!message.empty() && message[0] == '[') {
      const size_t end = message.find("] ");
      if (end != std::string::npos)
        message.erase(0, end + 2);
    }
    return fail(message);
  }

  bool done() const { return done_ && error_.empty(); }
  Value& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kSpareBytes = 1024;

  struct Frame {
    Value container;
    std::string key;  // where the container goes in its parent object
  };

  bool fail(std::string message) {
    if (error_.empty())
      error_ = std::move(message);
    return false;
  }

  bool place(Value v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      done_ = true;
      return true;
    }
    Value& parent = stack_.back().container;
    if (parent.isArray()) {
      auto& items = parent.arrayItems();
      items.push_back(std::move(v));
      // Kept from the end, an array lets its oldest half go each time it reaches twice its
      // bound: memory stays within twice what is kept, at a constant cost an item.
      if (keepsLast() && items.size() >= 2 * options_.maxArrayItems)
        trimToLast(items);
    } else {
      parent.dictionaryItems().insert_or_assign(std::move(key_), std::move(v));
      key_.clear();
    }
    return true;
  }

  bool keepsLast() const {
    return options_.maxArrayItems > 0 && options_.keptItems == Json::KeptItems::Last;
  }

  void trimToLast(Value::Array& items) const {
    if (items.size() > options_.maxArrayItems)
      items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(
                                                     items.size() - options_.maxArrayItems));
  }

  // True when the next value would go into an array that already holds its bound.
  bool dropsNextItem() const {
    if (options_.maxArrayItems == 0 || keepsLast() || stack_.empty())
      return false;
    const Value& parent = stack_.back().container;
    return parent.isArray() && parent.arrayItems().size() >= options_.maxArrayItems;
  }

  bool add(Value v) {
    if (skipDepth_ > 0 || dropsNextItem())
      return true;
    if (stack_.empty() && !options_.allowFragments) {
      return fail("the top level must be an object or an array");
    }
    return place(std::move(v));
  }

  bool open(Value container) {
    if (static_cast<int>(stack_.size() + skipDepth_) >= options_.maxDepth) {
      return fail("nested deeper than " + std::to_string(options_.maxDepth) + " levels");
    }
    if (skipDepth_ > 0 || dropsNextItem()) {
      ++skipDepth_;
      key_.clear();
      return true;
    }
    stack_.push_back(Frame{std::move(container), std::move(key_)});
    key_.clear();
    return true;
  }

  bool close() {
    if (skipDepth_ > 0) {
      --skipDepth_;
      key_.clear();
      return true;
    }
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (keepsLast() && frame.container.isArray())
      trimToLast(frame.container.arrayItems());
    key_ = std::move(frame.key);
    return place(std::move(frame.container));
  }

  const Json::ParseOptions& options_;
  std::vector<Frame> stack_;
  // Containers open inside an array item beyond the bound: while above 0, value events only
  // count the nesting, and nothing is built.
  size_t skipDepth_ = 0;
  std::string key_;
  Value root_;
  bool done_ = false;
  std::string error_;
};

// The text of a parse in pieces, as the parser reads it: each piece passes as it is when it is
// UTF-8, else with its bad bytes made U+FFFD as the whole-text parse would have them. A piece
// never ends inside a character: the bytes of one cut off at its end wait for the next piece,
// so that a character split between two pieces is read as one.
class PieceBuffer final : public std::streambuf {
 public:
  explicit PieceBuffer(const Json::NextPiece& next) : next_(next) {}

 protected:
  int_type underflow() override {
    while (!ended_) {
      std::string piece;
      if (!next_(piece)) {
        ended_ = true;
        piece.clear();
      }
      std::string text = std::move(carry_);
      carry_.clear();
      text.append(piece);
      if (!ended_) {
        const size_t cut = characterStart(text);
        carry_.assign(text, cut, std::string::npos);
        text.resize(cut);
      }
      if (text.empty())
        continue;
      current_ = Text::isValidUtf8(text) ? std::move(text) : Text::repairUtf8(text);
      setg(current_.data(), current_.data(), current_.data() + current_.size());
      return traits_type::to_int_type(current_[0]);
    }
    return traits_type::eof();
  }

 private:
  // Where the last character of `text` starts when it may go on in the next piece (a lead
  // byte among the last four, followed by continuation bytes only), else its size. A byte
  // that is not a continuation byte always starts a character, so the decoding of what comes
  // before it never looks past it.
  static size_t characterStart(const std::string& text) {
    const size_t first = text.size() > 4 ? text.size() - 4 : 0;
    for (size_t i = text.size(); i > first; --i) {
      const auto byte = static_cast<unsigned char>(text[i - 1]);
      if ((byte & 0xC0) == 0x80)
        continue;
      return byte >= 0xC0 ? i - 1 : text.size();
    }
    return text.size();
  }

  const Json::NextPiece& next_;
  std::string current_;
  std::string carry_;
  bool ended_ = false;
};

// Parses a text from any input the parser reads (a whole text, a stream of pieces).
template <class Input>
std::optional<Value> parseInput(Input&& input,
                                const Json::ParseOptions& options,
                                std::string* error) {
  ValueBuilder builder(options);
  try {
    json::sax_parse(std::forward<Input>(input), &builder, json::input_format_t::json,
                    /*strict=*/true);
  } catch (const std::exception& ex) {
    if (error)
      *error = ex.what();
    return std::nullopt;
  }
  if (!builder.done()) {
    if (error)
      *error = builder.error().empty() ? "incomplete JSON text" : builder.error();
    return std::nullopt;
  }
  return std::move(builder.root());
}

std::string isoDate(double secondsSince1970) {
  return PropertyList::formatDate(secondsSince1970);
}

}  // namespace

std::optional<Value> Json::parse(std::string_view text, std::string* error) {
  return parse(text, ParseOptions{}, error);
}

std::optional<Value> Json::parseFragment(std::string_view text, std::string* error) {
  ParseOptions options;
  options.allowFragments = true;
  return parse(text, options, error);
}

std::optional<Value> Json::parse(std::string_view text,
                                 const ParseOptions& options,
                                 std::string* error) {
  // The parser refuses a string holding bytes that are not UTF-8, which would throw a whole
  // reply away for one bad byte in a name. Such bytes become U+FFFD first; outside a string
  // U+FFFD is no JSON either, so a text that is not JSON still fails.
  std::string repaired;
  if (!Text::isValidUtf8(text)) {
    repaired = Text::repairUtf8(text);
    text = repaired;
  }
  return parseInput(text, options, error);
}

std::optional<Value> Json::parse(const NextPiece& next,
                                 const ParseOptions& options,
                                 std::string* error) {
  PieceBuffer buffer(next);
  std::istream in(&buffer);
  return parseInput(in, options, error);
}

json Json::toJson(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      return nullptr;
    case Value::Type::Bool:
      return value.boolValue();
    case Value::Type::Integer:
      return value.intValue();
    case Value::Type::Unsigned:
      return value.unsignedValue();
    case Value::Type::Double:
      return value.doubleValue();
    case Value::Type::String:
      return value.string();
    case Value::Type::Bytes:
      return Crypto::base64Encode(Crypto::ByteView(value.bytes()));
    case Value::Type::Date:
      return isoDate(value.date().secondsSince1970);
    case Value::Type::Array: {
      json out = json::array();
      for (const Value& item : value.arrayItems())
        out.push_back(toJson(item));
      return out;
    }
    case Value::Type::Dictionary: {
      json out = json::object();
      for (const auto& [k, v] : value.dictionaryItems())
        out[k] = toJson(v);
      return out;
    }
  }
  return nullptr;
}

Value Json::fromJson(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return Value();
    case json::value_t::boolean:
      return Value(j.get<bool>());
    case json::value_t::number_integer:
      return Value(j.get<int64_t>());
    case json::value_t::number_unsigned:
      return Value(static_cast<unsigned long long>(j.get<uint64_t>()));
    case json::value_t::number_float:
      return Value(j.get<double>());
    case json::value_t::string:
      return Value(j.get_ref<const std::string&>());
    case json::value_t::binary: {
      const auto& b = j.get_binary();
      return Value(Value::Bytes(b.begin(), b.end()));
    }
    case json::value_t::array: {
      Value::Array items;
      items.reserve(j.size());
      for (const auto& item : j)
        items.push_back(fromJson(item));
      return Value(std::move(items));
    }
    case json::value_t::object: {
      Value::Dictionary items;
      for (auto it = j.begin(); it != j.end(); ++it)
        items.emplace(it.key(), fromJson(it.value()));
      return Value(std::move(items));
    }
  }
  return Value();
}

std::string Json::write(const Value& value, bool pretty) {
  try {
    return dump(toJson(value), pretty ? 2 : -1);
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string Json::dump(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

std::string Json::dump(const nlohmann::ordered_json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace base
