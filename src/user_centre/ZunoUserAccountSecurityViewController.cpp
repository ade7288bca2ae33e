/*
 * Shows the signed account security page in a web view and mirrors its loading in the navigation
 * controller's progress line. openHtmlURL signs the parameters and builds the address. The
 * delegate calls feed observeProgress, and every way out of a load ends in cancelProgress:
 * finishing (after a delay), failing, or the screen disappearing.
 */
#include "user_centre/ZunoUserAccountSecurityViewController.h"

#include "model/ZunoServiceHosts.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationProgressBar.h"
#include "request/ZunoApiV2Helper.h"

std::string ZunoUserAccountSecurityViewController::openHtmlURL() {
  auto params = ZunoApiV2Helper::authenticationParams();
  // The tag is added before signing, so the sign covers it. The sign itself is added afterwards
  // and is not part of what it signs.
  params["tag"] = base::Value("passport");
  params["sign"] = base::Value(ZunoApiV2Helper::createSign(params));
  return ZunoServiceHosts::url(ZunoSite::Live, "Assistant/getRoomUrl") + "?" +
         ZunoApiV2Helper::buildQueryString(params);
}

void ZunoUserAccountSecurityViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  // Laid out below the bar, as the phone insets a page's scrolling content.
  setEdgesForExtendedLayout(0);
  setTitle("安全中心");
  view()->setBackgroundColor(gfx::Color::whiteColor());
  webView_ = std::make_shared<ui::WebView>(view()->bounds());
  webView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  webView_->setDelegate(
      std::static_pointer_cast<ZunoUserAccountSecurityViewController>(shared_from_this()));
  view()->addSubview(webView_);
  webView_->loadRequest(openHtmlURL());
}

void ZunoUserAccountSecurityViewController::observeProgress(ui::WebView& view) {
  // Without a navigation controller there is no progress line to update. Otherwise the estimate is
  // scaled by 100, so 0.35 is passed as 35.
  if (auto nav = navigationController())
    ui::NavigationProgressBar::setProgress(*nav,
                                           static_cast<float>(view.estimatedProgress() * 100));
  // A page with no title leaves the current title, which is "安全中心" at first.
  if (!view.title().empty())
    setTitle(view.title());
}

void ZunoUserAccountSecurityViewController::cancelProgress() {
  if (auto nav = navigationController())
    ui::NavigationProgressBar::cancel(*nav);
}

void ZunoUserAccountSecurityViewController::didStartLoad(ui::WebView& view) {
  observeProgress(view);
}

void ZunoUserAccountSecurityViewController::didFinishLoad(ui::WebView& view) {
  observeProgress(view);
  // The delayed cancel keeps the screen until it has run.
  auto keep = shared_from_this();
  base::DispatchQueue::main()->after(kCancelDelay, [keep] {
    std::static_pointer_cast<ZunoUserAccountSecurityViewController>(keep)->cancelProgress();
  });
}

void ZunoUserAccountSecurityViewController::didFailLoad(ui::WebView&, const std::string&) {
  cancelProgress();
}

void ZunoUserAccountSecurityViewController::viewWillDisappear(bool animated) {
  (void)animated;
  // Cancelled here so the progress line does not stay on the navigation bar after this screen
  // leaves.
  cancelProgress();
}
