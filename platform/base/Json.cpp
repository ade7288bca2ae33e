#include "platform/base/Json.h"

#include <algorithm>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string_view>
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
    std::string kept = text.size() < v.size() || v.capacity() > 2 * text.size() + kSpareBytes
                           ? std::string(text)
                           : std::move(v);
    // Moved, the text keeps the block the lexer grew it in: what it holds is that block.
    if (!charge(slotCost() + textCost(kept)))
      return false;
    return add(Value(std::move(kept)));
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
    return fail(shortenQuote(std::move(message)));
  }

  bool done() const { return done_ && error_.empty(); }
  Value& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kSpareBytes = 1024;
  // What holding the value read costs, as maxValueBytes counts it: the blocks the allocator
  // hands out for it, each at its real size. A block asked for n bytes takes a word more, in
  // steps of 16, and 32 at least. A list's items lie in one block of the list's capacity; an
  // object's member (tree node, key and value) in a block of its own; a text longer than a
  // string holds in place in a block of its capacity; the value read itself in place.
  static size_t blockCost(size_t bytes) {
    if (bytes == 0)
      return 0;
    return std::max<size_t>(32, (bytes + sizeof(size_t) + 15) & ~size_t{15});
  }
  static constexpr size_t kValueCost = sizeof(Value);
  static constexpr size_t kNodeBytes = 4 * sizeof(void*) + sizeof(std::string) + sizeof(Value);
  static constexpr size_t kInPlaceText = 15;
  static size_t textCost(const std::string& text) {
    return text.capacity() > kInPlaceText ? blockCost(text.capacity() + 1) : 0;
  }
  static size_t listCost(size_t capacity) { return blockCost(capacity * sizeof(Value)); }
  static size_t memberCost(const std::string& key) { return blockCost(kNodeBytes) + textCost(key); }

  // The blocks `v` holds besides its own place, counted as they were charged.
  static size_t heldBy(const Value& v) {
    size_t bytes = 0;
    if (v.isString()) {
      bytes += textCost(v.string());
    } else if (v.isArray()) {
      bytes += listCost(v.arrayItems().capacity());
      for (const Value& item : v.arrayItems())
        bytes += heldBy(item);
    } else if (v.isDictionary()) {
      for (const auto& [key, item] : v.dictionaryItems())
        bytes += memberCost(key) + heldBy(item);
    }
    return bytes;
  }

  // What the next value's place costs: the value read itself, a member of an object; an item
  // of a list is counted with the list's block as it grows.
  size_t slotCost() const {
    if (stack_.empty())
      return kValueCost;
    return stack_.back().container.isDictionary() ? memberCost(key_) : 0;
  }

  // Counts `bytes` more held; false, with the refusal, past maxValueBytes.
  bool charge(size_t bytes) {
    held_ += bytes;
    if (options_.maxValueBytes == 0 || held_ <= options_.maxValueBytes)
      return true;
    return fail(std::string(Json::kTooLarge) + "values of more than " +
                std::to_string(options_.maxValueBytes) + " bytes once read");
  }
  void release(size_t bytes) { held_ -= std::min(bytes, held_); }

  struct Frame {
    Value container;
    std::string key;  // where the container goes in its parent object
  };

  // The library's words quote the text they stopped at ("last read: '...'"), which may be as
  // long as anything the parser holds: a few dozen characters of it say where.
  static std::string shortenQuote(std::string message) {
    constexpr size_t kQuotedCodePoints = 40;
    const size_t open = message.find('\'');
    const size_t close = message.rfind('\'');
    if (open == std::string::npos || close <= open)
      return message;
    const std::string_view quoted = std::string_view(message).substr(open + 1, close - open - 1);
    const std::string_view kept = Text::prefixCodePoints(quoted, kQuotedCodePoints);
    if (kept.size() == quoted.size())
      return message;
    return message.substr(0, open + 1) + std::string(kept) + "..." + message.substr(close);
  }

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
      const size_t capacity = items.capacity();
      items.push_back(std::move(v));
      if (items.capacity() != capacity && !charge(listCost(items.capacity()) - listCost(capacity)))
        return false;
      // Kept from the end, an array lets its oldest half go each time it reaches twice its
      // bound: memory stays within twice what is kept, at a constant cost an item.
      if (keepsLast() && items.size() >= 2 * options_.maxArrayItems)
        trimToLast(items);
    } else {
      // A key given again replaces its value, and what that value held is let go.
      auto [member, fresh] = parent.dictionaryItems().try_emplace(std::move(key_));
      if (!fresh && options_.refuseRepeatedKeys)
        return fail("the key \"" + std::string(Text::prefixCodePoints(member->first, 40)) +
                    "\" is given twice");
      if (!fresh)
        release(memberCost(key_) + heldBy(member->second));
      member->second = std::move(v);
      key_.clear();
    }
    return true;
  }

  bool keepsLast() const {
    return options_.maxArrayItems > 0 && options_.keptItems == Json::KeptItems::Last;
  }

  void trimToLast(Value::Array& items) {
    if (items.size() <= options_.maxArrayItems)
      return;
    const auto end =
        items.begin() + static_cast<std::ptrdiff_t>(items.size() - options_.maxArrayItems);
    for (auto item = items.begin(); item != end; ++item)
      release(heldBy(*item));
    items.erase(items.begin(), end);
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
    // A text was charged as it was read, with what it keeps.
    if (!v.isString() && !charge(slotCost()))
      return false;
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
    if (!charge(slotCost()))
      return false;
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
    if (frame.container.isArray()) {
      auto& items = frame.container.arrayItems();
      if (keepsLast())
        trimToLast(items);
      // A list grown by doubling holds up to twice its items' room: it keeps only theirs.
      if (items.capacity() > items.size()) {
        release(listCost(items.capacity()));
        items.shrink_to_fit();
        if (!charge(listCost(items.capacity())))
          return false;
      }
    }
    key_ = std::move(frame.key);
    return place(std::move(frame.container));
  }

  const Json::ParseOptions& options_;
  std::vector<Frame> stack_;
  // Containers open inside an array item beyond the bound: while above 0, value events only
  // count the nesting, and nothing is built.
  size_t skipDepth_ = 0;
  std::string key_;
  // What the value read so far holds, as maxValueBytes counts it.
  size_t held_ = 0;
  Value root_;
  bool done_ = false;
  std::string error_;
};

// What the parser is given of a text, screened on the way: the parser holds each string and
// number whole while it reads it, and everything from one of them to the next, and quotes all of
// it in the words of an error. So the part of a bounded string value beyond what can be kept
// never reaches it (the cut falls after whole characters and escapes, enough of them for the
// kept code points), nor do the blanks of a run beyond its first kilobyte, and a stretch held
// past maxHeldBytes ends the text there, refused in words of our own once the parser has read
// up to it. What is passed over of a string is still checked: a control character or a broken
// escape in it reaches the parser, which refuses the text for it as it would have.
class InputScreen {
 public:
  explicit InputScreen(const Json::ParseOptions& options)
      : options_(options),
        // A code point takes at most twelve bytes of text (an escaped surrogate pair).
        keptBytes_(options.maxStringCodePoints > 0 ? 12 * options.maxStringCodePoints : 0) {}

  // Whether a text of `size` bytes may need screening at all.
  static bool mayNeed(size_t size, const Json::ParseOptions& options) {
    const bool strings = options.maxStringCodePoints > 0;
    const bool held = options.maxHeldBytes > 0;
    if (!strings && !held)
      return false;
    return size > kKeptBlanks || (strings && size > 12 * options.maxStringCodePoints) ||
           (held && size * kBlankCost > options.maxHeldBytes);
  }

  // Rewrites `text` (the next piece) as the parser is to see it.
  void pass(std::string& text) {
    std::string out;
    out.reserve(text.size());
    auto emit = [&out](std::string_view bytes) { out.append(bytes); };
    for (size_t i = 0; i < text.size() && !refusal_; ++i) {
      const char c = text[i];
      if (passAll_) {
        out += c;
        continue;
      }
      if (!(inString_ ? readInString(c, emit) : readOutside(c)))
        continue;
      held_ += static_cast<unsigned char>(c) < 0x20 ? kBlankCost : 1;
      if (options_.maxHeldBytes > 0 && held_ > options_.maxHeldBytes) {
        refuse();
        break;
      }
      out += c;
    }
    text = std::move(out);
  }

  // Words for the text's refusal, once the parser has read all that was passed before it.
  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  static constexpr size_t kBlankCost = 8;
  // Of a run of blanks between two values, what the parser sees: more than any indentation.
  static constexpr size_t kKeptBlanks = 1024;
  static constexpr size_t npos = std::string_view::npos;
  enum class Escape { None, Start, Hex };

  static bool isNumberStart(char c) { return c == '-' || (c >= '0' && c <= '9'); }
  static bool isInNumber(char c) {
    return isNumberStart(c) || c == '+' || c == '.' || c == 'e' || c == 'E';
  }
  static bool isHigh(unsigned v) { return v >= 0xD800 && v <= 0xDBFF; }
  static bool isLow(unsigned v) { return v >= 0xDC00 && v <= 0xDFFF; }

  // A byte outside any string: true when it goes to the parser, which is all but the blanks
  // of a long run. Follows the nesting, to tell keys from values.
  bool readOutside(char c) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      inNumber_ = false;
      return ++blanks_ <= kKeptBlanks;
    }
    blanks_ = 0;
    if (c == '"') {
      inString_ = true;
      isKey_ = expectKey_;
      expectKey_ = false;
      inNumber_ = false;
      stringBytes_ = 0;
      held_ = 0;
      return true;
    }
    if (isNumberStart(c) && !inNumber_)
      held_ = 0;
    inNumber_ = inNumber_ ? isInNumber(c) : isNumberStart(c);
    switch (c) {
      case '{':
      case '[':
        // Deeper than the parser goes, the text fails before this matters.
        if (objects_.size() <= static_cast<size_t>(std::max(0, options_.maxDepth)))
          objects_.push_back(c == '{');
        expectKey_ = c == '{';
        break;
      case '}':
      case ']':
        if (!objects_.empty())
          objects_.pop_back();
        expectKey_ = false;
        break;
      case ',':
        expectKey_ = !objects_.empty() && objects_.back();
        break;
      case ':':
        expectKey_ = false;
        break;
      default:
        break;
    }
    return true;
  }

  // A byte inside a string: true when it goes to the parser as it is.
  template <class Emit>
  bool readInString(char c, const Emit& emit) {
    const auto byte = static_cast<unsigned char>(c);
    if (escape_ == Escape::Start) {
      escapeText_ += c;
      if (c == 'u') {
        escape_ = Escape::Hex;
        hexDigits_ = 0;
        hexValue_ = 0;
      } else {
        escape_ = Escape::None;
        if (cutting_ && (highPending_ || std::string_view("\"\\/bfnrt").find(c) == npos))
          return broken(emit);
        highPending_ = false;
        escapeText_.clear();
      }
      return keep();
    }
    if (escape_ == Escape::Hex) {
      escapeText_ += c;
      const int digit = Text::hexDigitValue(c);
      if (digit < 0) {
        escape_ = Escape::None;
        return cutting_ ? broken(emit) : keep();
      }
      hexValue_ = hexValue_ * 16 + static_cast<unsigned>(digit);
      if (++hexDigits_ < 4)
        return keep();
      escape_ = Escape::None;
      if (cutting_ && (highPending_ ? !isLow(hexValue_) : isLow(hexValue_)))
        return broken(emit);
      highPending_ = !highPending_ && isHigh(hexValue_);
      if (!highPending_)
        escapeText_.clear();
      return keep();
    }
    // A character or an escape starts here, or the string ends.
    if (c == '"') {
      if (cutting_ && highPending_)
        return broken(c, emit);
      inString_ = false;
      cutting_ = false;
      highPending_ = false;
      escapeText_.clear();
      return true;
    }
    if (byte >= 0x80 && byte < 0xC0)  // goes on with a character begun before it
      return keep();
    if (highPending_ && c != '\\') {
      if (cutting_)
        return broken(c, emit);
      highPending_ = false;
    }
    if (!cutting_ && !highPending_ && !isKey_ && keptBytes_ > 0 && stringBytes_ >= keptBytes_)
      cutting_ = true;
    if (c == '\\') {
      escape_ = Escape::Start;
      if (!highPending_)
        escapeText_.clear();
      escapeText_ += c;
      return keep();
    }
    if (cutting_ && byte < 0x20)
      return broken(c, emit);
    return keep();
  }

  bool keep() {
    if (cutting_)
      return false;
    ++stringBytes_;
    return true;
  }

  // What was passed over of a string is no JSON: its broken part goes to the parser, which
  // refuses the text there, and so does everything after it. The escape under way ends with the
  // byte being read, which the caller passes on.
  template <class Emit>
  bool broken(const Emit& emit) {
    emit(std::string_view(escapeText_).substr(0, escapeText_.size() - 1));
    passAll_ = true;
    return true;
  }
  // The same, for a byte that is no part of an escape.
  template <class Emit>
  bool broken(char c, const Emit& emit) {
    escapeText_ += c;
    return broken(emit);
  }

  void refuse() {
    const std::string bound = std::to_string(options_.maxHeldBytes);
    refusal_ = std::string(Json::kTooLarge);
    if (inString_)
      *refusal_ += "a string longer than " + bound + " bytes";
    else if (inNumber_)
      *refusal_ += "a number longer than " + bound + " bytes";
    else
      *refusal_ += "more than " + bound + " bytes with no string or number";
  }

  const Json::ParseOptions& options_;
  const size_t keptBytes_;
  size_t held_ = 0;
  size_t blanks_ = 0;  // of the run of blanks being read
  bool inString_ = false;
  bool isKey_ = false;
  bool expectKey_ = false;
  bool inNumber_ = false;
  std::vector<bool> objects_;  // the open containers, true for an object
  size_t stringBytes_ = 0;     // of the string's text passed on
  bool cutting_ = false;
  Escape escape_ = Escape::None;
  int hexDigits_ = 0;
  unsigned hexValue_ = 0;
  bool highPending_ = false;  // the last escape was a high surrogate, its low half to come
  std::string escapeText_;    // of the escapes under way, to pass on when they are broken
  bool passAll_ = false;
  std::optional<std::string> refusal_;
};

// Escaped surrogates without their other half ("\ud83d" alone, a low one first) become the
// escape of U+FFFD, as long as what it replaces, so that the parser reads each as one bad
// character, as it reads bytes that are not UTF-8, where it would refuse the whole text. Follows
// the strings and their escapes across pieces, holding back at most an escaped high surrogate
// and the escape after it until it is known whether the two pair.
class SurrogateMender {
 public:
  // Whether `text` may hold an escaped surrogate at all (a backslash before it may make it none).
  static bool mayNeed(std::string_view text) {
    for (size_t at = text.find("\\u"); at != std::string_view::npos;
         at = text.find("\\u", at + 1)) {
      if (at + 3 < text.size() && (text[at + 2] == 'd' || text[at + 2] == 'D') &&
          std::string_view("89abcdefABCDEF").find(text[at + 3]) != std::string_view::npos)
        return true;
    }
    return false;
  }

  // Rewrites `text`, the next piece, as the parser is to see it.
  void pass(std::string& text) {
    // A piece without a backslash, nothing held before it, has nothing to mend: only where its
    // strings end is followed, and it is not copied.
    if (held_.empty() && state_ == State::Plain && text.find('\\') == std::string::npos) {
      const auto quotes = std::count(text.begin(), text.end(), '"');
      inString_ = inString_ != (quotes % 2 == 1);
      return;
    }
    std::string out;
    out.reserve(text.size() + held_.size());
    for (size_t i = 0; i < text.size(); ++i) {
      // Runs of ordinary bytes go as they are.
      if (state_ == State::Plain && !pendingHigh_) {
        const size_t special = text.find_first_of(inString_ ? "\\\"" : "\"", i);
        const size_t end = special == std::string::npos ? text.size() : special;
        out.append(text, i, end - i);
        i = end;
        if (i == text.size())
          break;
      }
      read(text[i], out);
    }
    text = std::move(out);
  }

  // What is held back when the text has ended.
  void end(std::string& text) {
    if (pendingHigh_) {
      text += kReplacement;
      held_.erase(0, kEscapeBytes);
    }
    text += held_;
    held_.clear();
    pendingHigh_ = false;
  }

 private:
  enum class State { Plain, Backslash, Hex };
  static constexpr std::string_view kReplacement = "\\ufffd";
  static constexpr size_t kEscapeBytes = 6;

  void read(char c, std::string& out) {
    if (!inString_) {
      out += c;
      inString_ = c == '"';
      return;
    }
    switch (state_) {
      case State::Plain:
        if (pendingHigh_ && c != '\\')
          unpair(out);
        if (c == '\\') {
          held_ += c;
          state_ = State::Backslash;
          return;
        }
        out += c;
        inString_ = c != '"';
        return;
      case State::Backslash:
        held_ += c;
        if (c == 'u') {
          state_ = State::Hex;
          hexDigits_ = 0;
          hexValue_ = 0;
          return;
        }
        // Another escape: a high surrogate before it has no other half.
        if (pendingHigh_)
          unpair(out);
        flush(out);
        return;
      case State::Hex: {
        held_ += c;
        const int digit = Text::hexDigitValue(c);
        if (digit < 0) {
          // No escape at all: the parser refuses it as it stands.
          if (pendingHigh_)
            unpair(out);
          flush(out);
          return;
        }
        hexValue_ = hexValue_ * 16 + static_cast<unsigned>(digit);
        if (++hexDigits_ == 4)
          escaped(out);
        return;
      }
    }
  }

  // A whole "\uXXXX" has been read, the last six bytes held.
  void escaped(std::string& out) {
    state_ = State::Plain;
    const bool high = hexValue_ >= 0xD800 && hexValue_ <= 0xDBFF;
    const bool low = hexValue_ >= 0xDC00 && hexValue_ <= 0xDFFF;
    if (pendingHigh_) {
      if (low) {
        pendingHigh_ = false;
        flush(out);
        return;
      }
      unpair(out);
    }
    if (high) {
      pendingHigh_ = true;
    } else if (low) {
      out += kReplacement;
      held_.clear();
    } else {
      flush(out);
    }
  }

  // The high surrogate held first has no other half.
  void unpair(std::string& out) {
    out += kReplacement;
    held_.erase(0, kEscapeBytes);
    pendingHigh_ = false;
  }
  void flush(std::string& out) {
    out += held_;
    held_.clear();
    state_ = State::Plain;
  }

  bool inString_ = false;
  State state_ = State::Plain;
  int hexDigits_ = 0;
  unsigned hexValue_ = 0;
  bool pendingHigh_ = false;
  std::string held_;
};

// The text of a parse in pieces, as the parser reads it: each piece passes as it is when it is
// UTF-8, else with its bad bytes made U+FFFD as the whole-text parse would have them, and with
// its escaped surrogates that have no other half mended (SurrogateMender). A piece
// never ends inside a character: the bytes of one cut off at its end wait for the next piece,
// so that a character split between two pieces is read as one.
//
// The pieces go through the options' screen (InputScreen) when they need one; a text the screen
// refuses ends with the refusal, thrown when the parser asks for more than was passed before it.
class PieceBuffer final : public std::streambuf {
 public:
  PieceBuffer(const Json::NextPiece& next, const Json::ParseOptions& options) : next_(next) {
    if (options.maxStringCodePoints > 0 || options.maxHeldBytes > 0)
      screen_.emplace(options);
  }

 protected:
  int_type underflow() override {
    while (!ended_) {
      if (screen_ && screen_->refusal())
        throw std::length_error(*screen_->refusal());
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
      current_ = Text::isValidUtf8(text) ? std::move(text) : Text::repairUtf8(text);
      surrogates_.pass(current_);
      if (ended_)
        surrogates_.end(current_);
      if (screen_)
        screen_->pass(current_);
      if (current_.empty())
        continue;
      setg(current_.data(), current_.data(), current_.data() + current_.size());
      return traits_type::to_int_type(current_[0]);
    }
    if (screen_ && screen_->refusal())
      throw std::length_error(*screen_->refusal());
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
  SurrogateMender surrogates_;
  std::optional<InputScreen> screen_;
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
  // A text long enough to hold what the options bound is read as pieces of itself, through
  // their screen, and so is one that may hold an escaped surrogate to mend.
  if (InputScreen::mayNeed(text.size(), options) || SurrogateMender::mayNeed(text)) {
    constexpr size_t kPieceBytes = size_t{64} << 10;
    size_t at = 0;
    return parse(
        [&](std::string& piece) {
          if (at >= text.size())
            return false;
          piece.assign(text.substr(at, kPieceBytes));
          at += kPieceBytes;
          return true;
        },
        options, error);
  }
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
  PieceBuffer buffer(next, options);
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
