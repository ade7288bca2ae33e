#include "user_centre/ZunoLicenceViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Font.h"

std::string ZunoLicenceViewController::noticesText() {
  return "本应用使用了以下开源软件，谨此致谢。\n\n"
         "libcurl — curl 许可证 (MIT/X 派生)\n"
         "OpenSSL — Apache License 2.0\n"
         "nlohmann/json — MIT License\n"
         "Asio — Boost Software License 1.0\n"
         "SQLite — 公有领域 (Public Domain)\n"
         "zlib — zlib License\n"
         "Cairo — GNU LGPL 2.1 / Mozilla Public License 1.1\n"
         "Pango — GNU LGPL 2.1 或更高版本\n"
         "Fontconfig — MIT 风格许可证\n"
         "FreeType — FreeType License (FTL)\n"
         "libpng — PNG Reference Library License\n"
         "libjpeg-turbo — IJG License / 修改版 BSD License\n"
         "GIFLIB — MIT License\n"
         "SDL2 — zlib License\n"
         "FFmpeg (libavcodec, libavformat, libavdevice, libswscale, libswresample) — "
         "GNU LGPL 2.1 或更高版本\n"
         "x264 — GNU GPL 2 或更高版本\n"
         "librtmp (RTMPDump) — GNU LGPL 2.1\n"
         "文泉驿微米黑 — Apache License 2.0 / GPL 3 (附字体例外)\n\n"
         "各许可证全文随各软件包发布。";
}

void ZunoLicenceViewController::loadView() {
  // Laid out below the bar, as the phone insets a page's scrolling content.
  setEdgesForExtendedLayout(0);
  auto root = ui::View::make();
  root->setBackgroundColor(gfx::Color::whiteColor());
  auto text = std::make_shared<ui::TextView>();
  text->setEditable(false);
  text->setFont(gfx::Font::systemFont(14));
  text->setTextColor(gfx::Color::rgb(94, 101, 112));
  text->setTextContainerInset({12, 12, 12, 12});
  text->setText(noticesText());
  text->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(text);
  textView_ = text;
  setView(root);
}

void ZunoLicenceViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto text = textView()) {
    text->setFrame(view()->bounds());
    text->setContentOffset({0, 0});
  }
  setTitle("开源代码许可");
}
