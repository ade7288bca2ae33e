#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace base {

// JSON text to and from Value. Integers that fit a signed 64-bit integer read as Integer,
// larger non-negative ones as Unsigned, numbers with a fraction or exponent as Double, and
// true/false as Bool, so the kinds stay apart on the way back out.
//
// Parsing never throws: a failure answers nullopt and, when asked, a short error text (one
// that quotes the text quotes at most a few dozen characters of it). Bytes
// that are not UTF-8 inside a string are read as U+FFFD (each ill-formed piece as one), so one
// bad byte in a value never loses the rest; anywhere else they make the text no JSON. So is an
// escaped surrogate without its other half ("\ud83d" alone, or a low one first): it is one bad
// character, read as U+FFFD, not a text that is no JSON.
class Json {
 public:
  static constexpr int kDefaultMaxDepth = 64;

  // Which items an array bounded by ParseOptions::maxArrayItems keeps.
  enum class KeptItems { First, Last };

  struct ParseOptions {
    // Accept any value at the top level ("12", "\"ok\"", "null"), not only an object or array.
    bool allowFragments = false;
    // Deepest nesting of arrays and objects accepted; deeper input is an error.
    int maxDepth = kDefaultMaxDepth;
    // When above 0, a string value keeps at most this many code points of its start (keys stay
    // whole): for text from outside of which no more can ever be shown. The rest of a longer
    // one is passed over as it is read, never held.
    size_t maxStringCodePoints = 0;
    // When above 0, an array keeps at most this many items of its start; the rest are read
    // (so the text must still be whole JSON, nested no deeper than maxDepth) and dropped as
    // they are read, so a list of any length from outside costs no more than its kept start.
    size_t maxArrayItems = 0;
    // Last keeps the bound's worth of items at the array's end instead (a list whose newest
    // entries come last); those before them are let go as the array is read.
    KeptItems keptItems = KeptItems::First;
    // When above 0, the most text the parser holds at once, in bytes: a string (of a value
    // bounded by maxStringCodePoints, only the part that can be kept), a number, or the text
    // from one of them to the next (brackets, true, false, null, blanks). A text with a longer
    // one is refused when the bound is reached, in a few words, so that what comes from outside
    // costs no more than this to read or to refuse. A blank counts eight bytes (the words of an
    // error may quote it so), and of a run of blanks only its first kilobyte is read at all
    // (with either bound set: the lines and columns an error names then leave the rest out).
    size_t maxHeldBytes = 0;
    // When above 0, the most the value read may hold in memory, in bytes, as the reader counts
    // it as it builds the value: each block the allocator gives it at the size it takes (a list
    // at its capacity while it grows, an object's member as a tree node, a key or text past a
    // string's own room at the capacity it was read into). Only what is kept counts (not the items
    // dropped past maxArrayItems, nor the part of a text past maxStringCodePoints), so a text
    // within every other bound whose values would still hold more (lists of lists, an object
    // of millions of keys) is refused as soon as they would, before the rest is built.
    size_t maxValueBytes = 0;
    // An object that gives a key twice makes the text no JSON, where otherwise the last value
    // given is kept: for text whose meaning must not hang on which of the two a reader keeps
    // (a reply whose "code" says both done and refused).
    bool refuseRepeatedKeys = false;
  };

  // The words of every refusal for a bound of the options (maxHeldBytes, maxValueBytes) begin
  // with this, where the words of a text that is no JSON do not: what came may be JSON, but
  // more of it than the reader takes.
  static constexpr std::string_view kTooLarge = "too large: ";
  static bool refusedAsTooLarge(std::string_view error) { return error.starts_with(kTooLarge); }

  // Parses a whole text whose top level is an object or an array.
  static std::optional<Value> parse(std::string_view text, std::string* error = nullptr);
  static std::optional<Value> parse(std::string_view text,
                                    const ParseOptions& options,
                                    std::string* error = nullptr);
  // Parses a text that arrives in pieces: `next` puts the next piece into its argument and
  // answers false after the last. The result (and the error) is the one parse() gives for the
  // whole text, but no more of the text is held than about a piece at a time: a text of any
  // length costs no more than what the options keep of it.
  using NextPiece = std::function<bool(std::string& piece)>;
  static std::optional<Value> parse(const NextPiece& next,
                                    const ParseOptions& options,
                                    std::string* error = nullptr);
  // Parses a whole text with any value at the top level.
  static std::optional<Value> parseFragment(std::string_view text, std::string* error = nullptr);

  // Compact ("{"a":1}") or pretty (two-space indent) text. Bytes are written as base64 text,
  // dates as ISO 8601 text ("2026-01-01T00:00:00Z"), a non-finite double as null, and text
  // that is not valid UTF-8 with U+FFFD in place of the bad bytes.
  static std::string write(const Value& value, bool pretty = false);
  // The text of a value built with nlohmann directly, as nlohmann writes it (`indent` -1 for
  // compact), except that text that is not valid UTF-8 gets U+FFFD in place of the bad bytes
  // instead of throwing: whatever came from outside (a reply, a form field, a command line)
  // can always be written.
  static std::string dump(const nlohmann::json& value, int indent = -1);
  static std::string dump(const nlohmann::ordered_json& value, int indent = -1);

  // Conversions for code that works with nlohmann::json directly.
  static nlohmann::json toJson(const Value& value);
  static Value fromJson(const nlohmann::json& json);
};

}  // namespace base
