/*
 * Screen helpers that share no state. There is a network check that reports failure through the
 * HUD, a HUD notice for a room close, comma-grouped number text, a day count between two dates,
 * blank-text tests and a view snapshot. installNetworkCheck() makes the request facade run the
 * network check before each request. The base::Value overloads turn their input into an int64 or a
 * string_view and hand it to the plain overload.
 */
#include "uikit/ZunoCommonMethods.h"

#include <charconv>
#include <cstdlib>

#include "model/ZunoLiveConfig.h"
#include "platform/base/DateFormat.h"
#include "platform/base/DispatchQueue.h"
#include "platform/gfx/ImageContext.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"

bool ZunoCommonMethods::checkHasReachableNetwork() {
  if (ZunoLiveConfig::sharedConfig().hasReachableNetwork())
    return true;
  // On the main thread the HUD shows before this returns. From any other thread it is queued to
  // the main queue, and false comes back at once without waiting for it.
  auto main = base::DispatchQueue::main();
  if (main->runsOnCurrentThread())
    ProgressHUD::showError("无网络连接");
  else
    main->async([] { ProgressHUD::showError("无网络连接"); });
  return false;
}

void ZunoCommonMethods::installNetworkCheck() {
  ZunoNetAccessHelper::setNetworkCheck([] { return checkHasReachableNetwork(); });
}

// An empty text from wordsOf means the close needs no notice, so nothing is shown.
void ZunoCommonMethods::sayHowRoomCloseEnded(const ZunoLiveApi::CloseResult& result) {
  if (const std::string words = ZunoLiveApi::wordsOf(result); !words.empty())
    ProgressHUD::showError(words);
}

std::string ZunoCommonMethods::numberFormater(int64_t value) {
  const bool negative = value < 0;
  // Through unsigned so the most negative value has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  const size_t n = digits.size();
  // A comma goes before each digit that has a multiple of three digits after it. For 1234567, n is
  // 7, so i = 1 and i = 4 get one, giving "1,234,567". The sign is added after grouping.
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0)
      out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

std::string ZunoCommonMethods::numberFormater(const base::Value& value) {
  if (value.isNumber())
    return numberFormater(value.intValue());
  if (value.isString()) {
    // Leading blanks, an optional sign and digits; anything else ends the number.
    std::string_view s = value.string();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n'))
      ++i;
    // std::from_chars accepts a leading '-' but not '+', so a plus is stepped over here. Trailing
    // text is ignored because ptr is never checked, so "12abc" gives 12.
    if (i < s.size() && s[i] == '+')
      ++i;
    int64_t n = 0;
    const auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), n);
    // A number too long for int64 clamps to the limit on its own side. Text with no leading digits
    // gives 0.
    if (ec == std::errc::result_out_of_range)
      n = (i < s.size() && s[i] == '-') ? INT64_MIN : INT64_MAX;
    else if (ec != std::errc())
      n = 0;
    (void)ptr;
    return numberFormater(n);
  }
  if (value.isBool())
    return numberFormater(value.boolValue() ? 1 : 0);
  return numberFormater(int64_t{0});
}

namespace {

// Accepts only exactly ten characters with dashes at positions 4 and 7, each field wholly numeric,
// a month from 1 to 12 and a day that exists in that month. `days` is then a serial day number, so
// subtracting two of them counts whole days.
bool parseDate(std::string_view s, int64_t& days) {
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-')
    return false;
  auto num = [&](size_t at, size_t len, int& out) {
    const auto [p, ec] = std::from_chars(s.data() + at, s.data() + at + len, out);
    return ec == std::errc() && p == s.data() + at + len;
  };
  if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d))
    return false;
  if (m < 1 || m > 12 || d < 1 || d > base::DateFormat::daysInMonth(y, m))
    return false;
  days = base::DateFormat::daysFromCivil(y, m, d);
  return true;
}

}  // namespace

int64_t ZunoCommonMethods::componentsStartTime(std::string_view start, std::string_view end) {
  int64_t a = 0, b = 0;
  if (!parseDate(start, a) || !parseDate(end, b))
    return 0;
  // A start later than the end gives a negative count. Equal dates give 0, the same answer as an
  // unparsed date.
  return b - a;
}

// Only spaces and tabs are trimmed, so a text holding a newline is not empty.
bool ZunoCommonMethods::isEmptyString(std::string_view text) {
  size_t i = 0, j = text.size();
  while (i < j && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  while (j > i && (text[j - 1] == ' ' || text[j - 1] == '\t'))
    --j;
  return i == j;
}

bool ZunoCommonMethods::isEmptyString(const char* text) {
  return text == nullptr || isEmptyString(std::string_view(text));
}

// Numbers, bools and every other non-text value count as not empty.
bool ZunoCommonMethods::isEmptyString(const base::Value& value) {
  if (value.isNull())
    return true;
  if (value.isString())
    return isEmptyString(std::string_view(value.string()));
  return false;
}

gfx::ImagePtr ZunoCommonMethods::viewSnapshot(ui::View& view, const gfx::Rect& rect) {
  if (rect.isEmpty())
    return nullptr;
  auto whole = gfx::ImageContext::draw(rect.size, 1.0,
                                       [&](gfx::Canvas& canvas) { view.renderContent(canvas); });
  if (!whole)
    return nullptr;
  // The view is first drawn into an image the rect's size. The crop is the rect intersected with
  // that image's bounds: rect (10, 20, 100, 50) gives crop (10, 20, 90, 30), and drawing the image
  // shifted by (-10, -20) keeps that part.
  const gfx::Rect crop = gfx::Rect(0, 0, rect.width(), rect.height()).intersection(rect);
  if (crop.isEmpty())
    return nullptr;
  return gfx::ImageContext::draw(crop.size, 1.0, [&](gfx::Canvas& canvas) {
    whole->drawAtPoint(canvas, {-crop.x(), -crop.y()});
  });
}
