#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Answer false to stop a navigation before it starts.
  virtual bool shouldStartLoad(WebView& /*view*/, const std::string& /*url*/) { return true; }
  virtual void didStartLoad(WebView& /*view*/) {}
  virtual void didFinishLoad(WebView& /*view*/) {}
  virtual void didFailLoad(WebView& /*view*/, const std::string& /*error*/) {}
};

// A web page shown as its text: tags stripped, entities decoded, block elements on lines of
// their own, scripts and styles left out. Links are kept; following one that leaves the page's
// site goes to the system browser through Application::openURL. Pages load from HTML text,
// file:// URLs, or http(s) URLs through a loader the application provides (the network layer).
class WebView : public View {
 public:
  // Loads `url` and calls `done` on the main queue with the body, or nullopt and an error.
  using Loader = std::function<void(
      const std::string& url,
      std::function<void(std::optional<std::string> body, std::string error)> done)>;
  struct Link {
    std::string url;  // resolved against the page's address
    std::string text;
  };

  explicit WebView(const gfx::Rect& frame = {});
  std::string className() const override { return "WebView"; }

  // Loader for http and https, for every web view.
  static void setLoader(Loader loader);

  void loadHTMLString(const std::string& html, const std::string& baseURL = {});
  void loadRequest(const std::string& url);
  void stopLoading();
  void reload();

  const std::string& url() const { return url_; }
  const std::string& title() const { return title_; }
  // The page's text as shown.
  const std::string& text() const { return text_; }
  const std::vector<Link>& links() const { return links_; }
  bool isLoading() const { return loading_; }
  // 0 before a load, 0.1 once started, 1 when done.
  double estimatedProgress() const { return progress_; }
  const std::string& lastError() const { return error_; }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ScrollView> scrollView() const { return scroll_; }

  // What a tap on a link does: same site loads here, anything else opens outside.
  void activateLink(const std::string& href);

  // Text of an HTML document, its title and links (exposed for tests).
  struct Extract {
    std::string title;
    std::string text;
    std::vector<Link> links;
  };
  static Extract extract(const std::string& html, const std::string& baseURL);
  // `href` made absolute against `base` (scheme-relative, root-relative and relative paths).
  static std::string resolve(const std::string& base, const std::string& href);

  void layoutSubviews() override;

 private:
  void show(const std::string& html, const std::string& baseURL);
  void fail(const std::string& error);

  std::shared_ptr<ScrollView> scroll_;
  std::shared_ptr<Label> label_;
  std::string url_;
  std::string title_;
  std::string text_;
  std::vector<Link> links_;
  bool loading_ = false;
  double progress_ = 0;
  std::string error_;
  uint64_t generation_ = 0;
  std::weak_ptr<WebViewDelegate> delegate_;
};

}  // namespace ui
