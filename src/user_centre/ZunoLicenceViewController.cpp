/*
 * Holds the fixed list of credited packages and turns it into the page's text. loadView builds a
 * white root view with a read-only, auto-resizing text view filled with that text. viewDidLoad
 * then sizes the text view to the root and scrolls it to the top.
 */
#include "user_centre/ZunoLicenceViewController.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Font.h"

const std::vector<ZunoLicenceViewController::Credit>& ZunoLicenceViewController::credits() {
  // Built once, on the first call, and shared by every later call. The libraries field never
  // reaches the page, and an entry may list no libraries.
  static const std::vector<Credit> list = {
      {"libcurl", "curl 许可证 (MIT/X 派生)", {"curl"}},
      {"OpenSSL", "Apache License 2.0", {"ssl", "crypto"}},
      {"nlohmann/json", "MIT License", {"nlohmann_json"}},
      {"Asio", "Boost Software License 1.0", {"asio"}},
      {"SQLite", "公有领域 (Public Domain)", {"sqlite3"}},
      {"zlib", "zlib License", {"z"}},
      {"Cairo", "GNU LGPL 2.1 / Mozilla Public License 1.1", {"cairo"}},
      {"Pango", "GNU LGPL 2.1 或更高版本", {"pango", "pangocairo", "pangoft2"}},
      {"GLib (GObject)", "GNU LGPL 2.1 或更高版本", {"glib", "gobject"}},
      {"HarfBuzz", "MIT License", {"harfbuzz"}},
      {"Fontconfig", "MIT 风格许可证", {"fontconfig"}},
      {"FreeType", "FreeType License (FTL)", {"freetype"}},
      {"libpng", "PNG Reference Library License", {"png16"}},
      {"libjpeg-turbo", "IJG License / 修改版 BSD License", {"jpeg"}},
      {"GIFLIB", "MIT License", {"gif"}},
      {"libyuv", "BSD 3-Clause License", {"yuv"}},
      {"SDL2", "zlib License", {"SDL2"}},
      {"ALSA (alsa-lib)", "GNU LGPL 2.1 或更高版本", {"asound"}},
      {"Xlib (libX11, libXext)", "MIT/X11 License", {"X11", "Xext"}},
      {"FFmpeg (libavcodec, libavformat, libavutil, libswscale, libswresample, libavdevice)",
       "GNU LGPL 2.1 或更高版本",
       {"avcodec", "avformat", "avutil", "swscale", "swresample", "avdevice"}},
      {"x264", "GNU GPL 2 或更高版本", {"x264"}},
      {"librtmp (RTMPDump)", "GNU LGPL 2.1", {"rtmp"}},
      {"GMP", "GNU LGPL 3 或 GNU GPL 2 (均含更高版本)", {"gmp"}},
      {"文泉驿微米黑", "Apache License 2.0 / GPL 3 (附字体例外)", {}},
  };
  return list;
}

std::string ZunoLicenceViewController::noticesText() {
  // The text is a heading and a blank line, then one "name — licence" line per credit in list
  // order, then a blank line and the closing note.
  std::string text = "本应用使用了以下开源软件，谨此致谢。\n\n";
  for (const auto& credit : credits())
    text += credit.name + " — " + credit.licence + "\n";
  return text + "\n各许可证全文随各软件包发布。";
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
  // Held weakly because the root view owns the text view; textView() returns null once that view
  // is gone.
  textView_ = text;
  setView(root);
}

void ZunoLicenceViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto text = textView()) {
    // The text view was made without a frame. This gives it the root's bounds, which its
    // autoresizing then follows.
    text->setFrame(view()->bounds());
    text->setContentOffset({0, 0});
  }
  setTitle("开源代码许可");
}
