/*
 * Draws captcha pictures and remembers, for each cookie, the text last drawn for it. The picture
 * route picks the next text and makes it the state's captchaAnswer under the state's lock. Then,
 * under a separate global lock, it stores the text for the cookie and as this site's latest
 * picture, and the peek route reads back from the same store. The cookie texts live in a list
 * ordered from most recently asked, with a map from each cookie to its list position, both shared
 * by every site installed in the process.
 */
#include "site-sim/CaptchaSite.h"

#include <array>
#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "site-sim/Png.h"
#include "site-sim/Reply.h"

namespace sitesim {

namespace {

// Never held together with a state's mutex: the picture route releases one before taking the
// other.
base::CheckedMutex gMutex;
// Cookie value and the text of its latest picture, the cookie asked for a picture last first;
// at most kMaxKeptCookies, since anyone may ask without a cookie as often as they like.
using CookieTexts = std::list<std::pair<std::string, std::string>>;
CookieTexts gTexts GUARDED_BY(gMutex);
// Points into gTexts; splicing keeps list iterators valid, so entries need erasing only on
// eviction.
std::unordered_map<std::string, CookieTexts::iterator> gTextOf GUARDED_BY(gMutex);
// Counts every picture drawn in the process; its value before the increment is the n passed to
// textNumber.
std::atomic<uint64_t> gPictures{0};
std::atomic<uint64_t> gCookies{0};

// 5 x 7 glyphs, one byte per row, the low five bits from left to right.
const std::map<char, std::array<uint8_t, 7>>& glyphs() {
  static const std::map<char, std::array<uint8_t, 7>> table = {
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
      {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
      {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
      {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
      {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
      {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
      {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
      {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
      {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
      {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
      {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
      {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
      {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
      {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
      {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
      {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
      {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
      {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}},
      {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
      {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
      {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
      {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
      {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
      {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
      {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
  };
  return table;
}

std::optional<std::string> cookieOf(const Request& request) {
  auto cookie = request.cookie(CaptchaSite::kCookieName);
  // A cookie longer than kMaxCookieBytes is treated as absent, so the caller is given a fresh
  // cookie.
  if (cookie && cookie->size() > CaptchaSite::kMaxCookieBytes)
    return std::nullopt;
  return cookie;
}

void keepText(const std::string& cookie, const std::string& text) REQUIRES(gMutex) {
  // Example: with "c1" and "c2" kept, a new picture for "c1" replaces its text and splices it to
  // the front without touching the map. A 1025th distinct cookie drops the one at the back from
  // both the list and the map.
  if (auto kept = gTextOf.find(cookie); kept != gTextOf.end()) {
    kept->second->second = text;
    gTexts.splice(gTexts.begin(), gTexts, kept->second);
    return;
  }
  gTexts.emplace_front(cookie, text);
  gTextOf[cookie] = gTexts.begin();
  if (gTexts.size() > CaptchaSite::kMaxKeptCookies) {
    gTextOf.erase(gTexts.back().first);
    gTexts.pop_back();
  }
}

}  // namespace

std::string CaptchaSite::drawPng(const std::string& text) {
  const int w = kWidth, h = kHeight, cell = 3;
  std::vector<std::array<uint8_t, 3>> pixels(static_cast<size_t>(w * h), {236, 236, 236});
  // A few slanted lines of noise, as captcha pictures have.
  for (int x = 0; x < w; ++x) {
    for (int k = 0; k < 3; ++k) {
      // Three noise lines of rising slope; for example x = 8 and k = 1 give y = 8 * 2 / 4 + 9 =
      // 13, and the modulo wraps each line back to the top.
      int y = (x * (k + 1) / 4 + k * 9) % h;
      pixels[static_cast<size_t>(y * w + x)] = {200, 200, 210};
    }
  }
  // Each character takes 5 glyph cells and 1 gap cell at 3 pixels a cell, minus the gap after the
  // last character. Four characters give 69 pixels, so left is (113 - 69) / 2 = 22 and top is (32
  // - 21) / 2 = 5.
  int textWidth = static_cast<int>(text.size()) * 6 * cell - cell;
  int left = std::max(0, (w - textWidth) / 2);
  int top = (h - 7 * cell) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    auto found =
        glyphs().find(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
    // A character with no glyph still keeps its slot, leaving a gap.
    if (found == glyphs().end())
      continue;
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        // 0x10 >> col tests bit 4 for the leftmost column, down to bit 0 for the rightmost.
        if (!(found->second[static_cast<size_t>(row)] & (0x10 >> col)))
          continue;
        for (int dy = 0; dy < cell; ++dy) {
          for (int dx = 0; dx < cell; ++dx) {
            int x = left + static_cast<int>(i) * 6 * cell + col * cell + dx;
            // Characters alternate one pixel down and one pixel up; the check below drops pixels
            // pushed off the picture.
            int y = top + row * cell + dy + (i % 2 ? 1 : -1);
            if (x >= 0 && x < w && y >= 0 && y < h)
              pixels[static_cast<size_t>(y * w + x)] = {20, 60, 140};
          }
        }
      }
    }
  }
  std::string rgb;
  rgb.reserve(pixels.size() * 3);
  for (const auto& pixel : pixels)
    for (uint8_t c : pixel)
      rgb += static_cast<char>(c);
  return Png::encode(w, h, Png::Channels::Rgb, rgb);
}

std::string CaptchaSite::textNumber(const std::string& first, uint64_t n) {
  // The 0th text is the state's existing answer, so the first picture shows what a login already
  // expects. An empty first falls through to the computed text.
  if (n == 0 && !first.empty())
    return first;
  static const char* letters = "abcdefghkmnpqrstuwxy23456789";
  std::string out;
  uint64_t v = n * 2654435761u + 12345;
  // Four base-28 digits of v, lowest first, index the 28 letters. For example, n = 0 with an empty
  // first gives v = 12345 and the text "72ta".
  for (int i = 0; i < 4; ++i) {
    out += letters[v % 28];
    v /= 28;
  }
  return out;
}

std::optional<std::string> CaptchaSite::textForCookie(const std::string& cookie) {
  std::lock_guard lock(gMutex);
  auto found = gTextOf.find(cookie);
  if (found == gTextOf.end())
    return std::nullopt;
  return found->second->second;
}

size_t CaptchaSite::keptCookies() {
  std::lock_guard lock(gMutex);
  return gTexts.size();
}

void CaptchaSite::install(HttpServer& http,
                          std::shared_ptr<SiteState> state,
                          bool demandEveryLogin) {
  if (demandEveryLogin) {
    std::lock_guard lock(state->mutex());
    state->captchaAfterFailures = 0;
  }
  // The text of the picture this site drew last, for anyone: a second site in the process (a
  // test's after another's) has drawn nothing yet.
  auto latest = std::make_shared<std::string>();
  http.route("GET", "/account/captcha", [state, latest](const Request& request) {
    auto cookie = cookieOf(request);
    bool fresh = !cookie;
    // A new cookie is "c", the running cookie count, "x" and the current picture count, for
    // example "c3x7". It is set on the reply only when it is made here.
    if (fresh)
      cookie = "c" + std::to_string(++gCookies) + "x" + std::to_string(gPictures.load());
    std::string text;
    {
      std::lock_guard lock(state->mutex());
      // The new text replaces captchaAnswer, so a picture drawn earlier for any cookie no longer
      // passes the login.
      text = textNumber(state->captchaAnswer, gPictures++);
      // The login checks the picture shown last.
      state->captchaAnswer = text;
    }
    {
      std::lock_guard lock(gMutex);
      keepText(*cookie, text);
      *latest = text;
    }
    Reply reply = Reply::bytes(drawPng(text), "image/png");
    reply.header("Cache-Control", "no-store");
    if (fresh)
      reply.setCookie(kCookieName, *cookie, "Path=/; HttpOnly");
    return reply;
  });
  http.route("GET", "/account/captcha/peek", [latest](const Request& request) {
    auto cookie = cookieOf(request);
    std::optional<std::string> text;
    if (cookie) {
      text = textForCookie(*cookie);
    } else {
      // Without a cookie (a person at a shell): the picture drawn last, whoever asked for it.
      std::lock_guard lock(gMutex);
      // latest belongs to this install, so a site that has drawn nothing answers 404 even when
      // another site in the process has drawn a picture.
      if (!latest->empty())
        text = *latest;
    }
    if (!text)
      return Reply::text(cookie ? "no captcha for this cookie" : "no captcha drawn yet", 404);
    return Reply::text(*text);
  });
}

}  // namespace sitesim
