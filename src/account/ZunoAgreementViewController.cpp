/*
 * Builds a full-screen white root view holding an autoresizing web view. viewDidLoad then reads
 * the agreement page from the resources and loads it with a file base URL; a read failure is
 * logged and the view stays blank.
 */
#include "account/ZunoAgreementViewController.h"

#include "platform/base/AppFolders.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"

ZunoAgreementViewController::ZunoAgreementViewController() {
  setTitle("注册协议");
}

void ZunoAgreementViewController::loadView() {
  gfx::Rect b = ui::Screen::main().bounds();
  auto root = ui::View::make(b);
  root->setBackgroundColor(gfx::Color::whiteColor());
  setView(root);
  // Content starts below the bars rather than under them.
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  webview_ = std::make_shared<ui::WebView>(b);
  webview_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(webview_);
}

void ZunoAgreementViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  std::string error;
  auto html = base::FileUtil::readFile(base::AppFolders::resource(kPageName), &error);
  if (!html) {
    // The page stays blank; the page ships with the app, so its loss is a fault to say.
    base::Log::write("agreement: " + error);
    return;
  }
  // The trailing slash makes the base the folder itself, so a relative reference resolves inside
  // it.
  std::string base = "file://" + base::AppFolders::resources().string() + "/";
  webview_->loadHTMLString(*html, base);
}
