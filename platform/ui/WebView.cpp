#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/ui/Application.h"

namespace ui {

namespace {
// The loader lives in a heap object that is never freed, so it stays valid during static
// destruction; every WebView shares it.
WebView::Loader& loaderSlot() {
  static auto* loader = new WebView::Loader();
  return *loader;
}

// Pages larger than this are cut: a text view has no use for more.
constexpr size_t kMaxPageBytes = 4 * 1024 * 1024;

std::string lower(std::string_view s) {
  return base::Text::toLowerAscii(s);
}

// "scheme://host[:port]" of a URL, lower case, or empty.
std::string originOf(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos)
    return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  return lower(url.substr(0, end));
}

bool isBlock(const std::string& tag) {
  static const char* blocks[] = {"p",          "div",   "br",      "li",      "tr",     "h1",
                                 "h2",         "h3",    "h4",      "h5",      "h6",     "ul",
                                 "ol",         "table", "section", "article", "header", "footer",
                                 "blockquote", "pre",   "hr"};
  return std::find(std::begin(blocks), std::end(blocks), tag) != std::end(blocks);
}

// The value of attribute `name` inside a tag's text, or empty.
std::string attribute(const std::string& tag, const std::string& name) {
  // The search runs on a lower-cased copy, but the value is cut from the original tag, so its case
  // is kept. This relies on lowering leaving every byte at its index.
  const std::string low = lower(tag);
  size_t pos = 0;
  while ((pos = low.find(name, pos)) != std::string::npos) {
    // A match must follow white space, so the tag name at index 0 and names such as "data-href"
    // are not taken. In `a href="x"`, "href" matches at index 2.
    const bool startOk = pos > 0 && std::isspace(static_cast<unsigned char>(low[pos - 1]));
    size_t p = pos + name.size();
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p])))
      ++p;
    // A match with no '=' after it is skipped and the search goes on after it.
    if (!startOk || p >= low.size() || low[p] != '=') {
      pos += name.size();
      continue;
    }
    ++p;
    while (p < low.size() && std::isspace(static_cast<unsigned char>(low[p])))
      ++p;
    if (p >= tag.size())
      return {};
    // A quoted value runs to the same quote, or to the end of the tag when unclosed. An unquoted
    // value stops at white space or '>'.
    if (tag[p] == '"' || tag[p] == '\'') {
      const char q = tag[p];
      const auto end = tag.find(q, p + 1);
      return tag.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
    }
    const auto end = tag.find_first_of(" \t\r\n>", p);
    return tag.substr(p, end == std::string::npos ? std::string::npos : end - p);
  }
  return {};
}

// Position of `needle` (lower case) in `text` from `from`, ignoring ASCII case.
size_t findNoCase(const std::string& text, const std::string& needle, size_t from) {
  // Only `text` is lowered, so `needle` must already be lower case.
  if (needle.empty() || text.size() < needle.size())
    return std::string::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == needle[k])
      ++k;
    if (k == needle.size())
      return i;
  }
  return std::string::npos;
}

// Collapses runs of white space to one space and blank lines to one line break.
std::string tidy(const std::string& raw) {
  std::string out;
  // newline starts true, so leading blanks and line breaks are dropped. Example: "  a \n\n  b "
  // becomes "a\nb".
  bool space = false, newline = true;
  for (char c : raw) {
    if (c == '\n') {
      // Only the first break of a run is written, and spaces before it are trimmed.
      if (!newline) {
        while (!out.empty() && out.back() == ' ')
          out.pop_back();
        out += '\n';
      }
      newline = true;
      space = false;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      // A space is held back only inside a line, so indentation after a break disappears.
      space = !newline;
    } else {
      if (space)
        out += ' ';
      out += c;
      space = newline = false;
    }
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}
}  // namespace

// The scroll view and label are made here but attached on the first layout.
WebView::WebView(const gfx::Rect& frame)
    : View(frame),
      scroll_(std::make_shared<ScrollView>(bounds())),
      label_(std::make_shared<Label>()) {
  setBackgroundColor(gfx::Color::whiteColor());
  label_->setNumberOfLines(0);
  label_->setFont(gfx::Font::systemFont(15));
}

void WebView::setLoader(Loader loader) {
  BASE_DCHECK_MAIN_THREAD();
  loaderSlot() = std::move(loader);
}

void WebView::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  View::layoutSubviews();
  // First layout only: attaches the scroll view and puts the label in it.
  if (!scroll_->superview()) {
    addSubview(scroll_);
    scroll_->addSubview(label_);
  }
  const gfx::Rect b = bounds();
  scroll_->setFrame(b);
  // Margins are 8 on each side. Example: bounds width 320 gives a label 304 wide at (8,8) and a
  // content height of h + 16.
  const double width = std::max(0.0, b.width() - 16);
  const double h = label_->sizeThatFits({width, 0}).height;
  label_->setFrame({8, 8, width, h});
  scroll_->setContentSize({b.width(), h + 16});
}

WebView::Extract WebView::extract(const std::string& html, const std::string& baseURL) {
  BASE_DCHECK_MAIN_THREAD();
  Extract out;
  std::string raw;
  // The page is cut at 4 MiB. A tag split by the cut has no '>' and stops parsing below.
  const std::string source = html.size() > kMaxPageBytes ? html.substr(0, kMaxPageBytes) : html;
  std::optional<Link> openLink;
  size_t i = 0;
  while (i < source.size()) {
    // A text run up to the next '<' goes to the page text and, while an <a> is open, to the link's
    // text as well.
    if (source[i] != '<') {
      const auto next = source.find('<', i);
      const std::string chunk =
          source.substr(i, next == std::string::npos ? std::string::npos : next - i);
      raw += chunk;
      if (openLink)
        openLink->text += chunk;
      i = next == std::string::npos ? source.size() : next;
      continue;
    }
    // A comment is skipped whole; an unclosed one swallows the rest of the page.
    if (source.compare(i, 4, "<!--") == 0) {
      const auto end = source.find("-->", i + 4);
      i = end == std::string::npos ? source.size() : end + 3;
      continue;
    }
    const auto close = source.find('>', i);
    // A '<' with no closing '>' ends parsing, and the remainder is dropped.
    if (close == std::string::npos)
      break;
    const std::string tag = source.substr(i + 1, close - i - 1);
    i = close + 1;
    std::string name;
    // The name is read after an optional '/', lower-cased, letters and digits only: "<BR/>" gives
    // "br".
    size_t n = tag.empty() || tag[0] != '/' ? 0 : 1;
    while (n < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[n])))) {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[n])));
      ++n;
    }
    const bool closing = !tag.empty() && tag[0] == '/';
    // The closing tag is found case-insensitively. Without one, the rest of the page is taken as
    // inner text and skipped. A later title replaces an earlier one.
    if (!closing && (name == "script" || name == "style" || name == "title")) {
      // Their text is not page text; a title is kept apart.
      const size_t stop = findNoCase(source, "</" + name, i);
      const std::string inner =
          source.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
      if (name == "title")
        out.title = tidy(base::Text::decodeHtmlEntities(inner));
      const size_t gt = stop == std::string::npos ? stop : source.find('>', stop);
      i = gt == std::string::npos ? source.size() : gt + 1;
      continue;
    }
    // An <a> without href opens no link, so its closing tag records nothing.
    if (name == "a" && !closing) {
      const std::string href = attribute(tag, "href");
      if (!href.empty())
        openLink = Link{resolve(baseURL, base::Text::decodeHtmlEntities(href)), {}};
    } else if (name == "a" && closing && openLink) {
      openLink->text = tidy(base::Text::decodeHtmlEntities(openLink->text));
      out.links.push_back(*openLink);
      openLink.reset();
    }
    // Opening and closing block tags both add a break; tidy folds the repeats.
    if (isBlock(name))
      raw += '\n';
    if (name == "li" && !closing)
      raw += "• ";
  }
  out.text = tidy(base::Text::decodeHtmlEntities(raw));
  // Entities may decode to no-break spaces; show them as spaces.
  std::string spaced;
  spaced.reserve(out.text.size());
  for (size_t k = 0; k < out.text.size(); ++k) {
    // The bytes C2 A0 are the UTF-8 form of U+00A0. They are replaced after tidy, so runs of them
    // are not collapsed.
    if (out.text[k] == '\xC2' && k + 1 < out.text.size() && out.text[k + 1] == '\xA0') {
      spaced.push_back(' ');
      ++k;
    } else {
      spaced.push_back(out.text[k]);
    }
  }
  out.text = std::move(spaced);
  return out;
}

std::string WebView::resolve(const std::string& base, const std::string& href) {
  BASE_DCHECK_MAIN_THREAD();
  // Absolute URLs and these schemes are returned unchanged, which is why activateLink can test the
  // result for "javascript:".
  if (href.find("://") != std::string::npos || href.rfind("mailto:", 0) == 0 ||
      href.rfind("tel:", 0) == 0 || href.rfind("javascript:", 0) == 0)
    return href;
  const std::string origin = originOf(base);
  // This case is handled before the origin check, so it works even with an empty base; the scheme
  // then falls back to "https".
  if (href.rfind("//", 0) == 0) {
    const auto colon = base.find(':');
    return (colon == std::string::npos ? std::string("https") : base.substr(0, colon)) + ":" + href;
  }
  if (origin.empty())
    return href;
  if (!href.empty() && href[0] == '/')
    return origin + href;
  if (!href.empty() && (href[0] == '#' || href[0] == '?')) {
    const auto cut = base.find_first_of(href[0] == '#' ? "#" : "?#");
    return base.substr(0, cut) + href;
  }
  // Relative to the base's folder.
  std::string folder = base.substr(0, base.find_first_of("?#"));
  const auto slash = folder.rfind('/');
  if (slash != std::string::npos && slash >= origin.size())
    folder = folder.substr(0, slash + 1);
  else
    folder = origin + "/";
  return folder + href;
}

void WebView::show(const std::string& html, const std::string& baseURL) {
  const Extract e = extract(html, baseURL);
  title_ = e.title;
  text_ = e.text;
  links_ = e.links;
  label_->setText(text_);
  loading_ = false;
  progress_ = 1;
  error_.clear();
  setNeedsLayout();
  // Each new page starts scrolled to the top.
  scroll_->setContentOffset({0, 0});
  // Holds the view alive while the delegate runs, in case the delegate drops its last reference.
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didFinishLoad(*this);
}

// The previous page's text, title and links stay as they were; only the state flags and the error
// change.
void WebView::fail(const std::string& error) {
  loading_ = false;
  progress_ = 1;
  error_ = error;
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didFailLoad(*this, error);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  BASE_DCHECK_MAIN_THREAD();
  // Moving the generation makes any pending network reply stale. shouldStartLoad is not asked
  // here.
  ++generation_;
  url_ = baseURL;
  loading_ = true;
  progress_ = 0.1;
  if (auto d = delegate())
    d->didStartLoad(*this);
  show(html, baseURL);
}

void WebView::loadRequest(const std::string& url) {
  BASE_DCHECK_MAIN_THREAD();
  // A veto changes nothing, not even the generation, so an earlier load in flight still completes.
  if (auto d = delegate(); d && !d->shouldStartLoad(*this, url))
    return;
  const uint64_t generation = ++generation_;
  url_ = url;
  loading_ = true;
  progress_ = 0.1;
  if (auto d = delegate())
    d->didStartLoad(*this);
  // The scheme is the text before the first ':'; a URL with no ':' is lowered whole and ends up
  // unsupported.
  const std::string scheme = lower(url.substr(0, url.find(':')));
  if (scheme == "file") {
    constexpr std::string_view kFilePrefix = "file://";
    if (url.size() < kFilePrefix.size()) {
      fail("invalid URL: " + url);
      return;
    }
    std::string path = url.substr(kFilePrefix.size());
    // When percent-decoding fails, the raw path is used.
    path = base::Text::percentDecode(path).value_or(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      fail("cannot read " + path);
      return;
    }
    // Reads at most kMaxPageBytes, then shrinks the buffer to the bytes actually read.
    std::string body(kMaxPageBytes, '\0');
    in.read(body.data(), static_cast<std::streamsize>(body.size()));
    body.resize(static_cast<size_t>(in.gcount()));
    show(body, url);
    return;
  }
  if (scheme != "http" && scheme != "https") {
    fail("unsupported URL: " + url);
    return;
  }
  const Loader& loader = loaderSlot();
  if (!loader) {
    fail("no network loader for " + url);
    return;
  }
  // The weak pointer keeps a pending load from holding the view alive. The reply is posted to the
  // main run loop, and the generation check drops it after stopLoading, reload or any newer load.
  std::weak_ptr<View> weak = weak_from_this();
  loader(url, [weak, generation, url](std::optional<std::string> body, std::string error) {
    base::RunLoop::main().post([weak, generation, url, body = std::move(body), error] {
      auto self = std::static_pointer_cast<WebView>(weak.lock());
      if (!self || self->generation_ != generation)
        return;  // stopped or replaced
      if (body)
        self->show(*body, url);
      else
        self->fail(error.empty() ? "load failed" : error);
    });
  });
}

// Stopping tells no delegate and leaves progress as it was.
void WebView::stopLoading() {
  BASE_DCHECK_MAIN_THREAD();
  ++generation_;
  loading_ = false;
}

void WebView::reload() {
  BASE_DCHECK_MAIN_THREAD();
  // Reload goes through loadRequest, so the delegate is asked again; with no URL it does nothing.
  if (!url_.empty())
    loadRequest(url_);
}

void WebView::activateLink(const std::string& href) {
  BASE_DCHECK_MAIN_THREAD();
  const std::string target = resolve(url_, href);
  const std::string here = originOf(url_);
  const std::string there = originOf(target);
  // Tested on the lower-cased target, so "JavaScript:" is caught as well.
  if (lower(target).rfind("javascript:", 0) == 0)
    return;  // never run page scripts
  if (!here.empty() && here == there) {
    loadRequest(target);
    return;
  }
  Application::shared().openURL(target);
}

}  // namespace ui
