/*
 * Shared builders for the user-centre screens. Image buttons are the base that both back buttons
 * build on. Labels come from font size, colour and alignment. Also here: opening links with an
 * error HUD on failure, JPEG encoding, error texts, label heights for figures, and screen metrics
 * read from the main screen.
 */
#include "user_centre/ZunoUserInfoKit.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "uikit/ProgressHUD.h"

std::shared_ptr<ui::Button> ZunoUserInfoKit::imageButton(const gfx::Rect& frame,
                                                         const std::string& image,
                                                         std::function<void()> action) {
  auto button = std::make_shared<ui::Button>(frame);
  auto picture = gfx::Image::named(image, ui::Screen::main().scale());
  button->setImage(picture);
  // The same picture for the highlighted state, so pressing the button doesn't change how it
  // looks.
  button->setImage(picture, ui::ControlStateHighlighted);
  // An empty action yields a button with no touch handler.
  if (action)
    button->addAction([action = std::move(action)](ui::Control&, uint32_t) { action(); },
                      ui::ControlEventTouchUpInside);
  return button;
}

std::shared_ptr<ui::Button> ZunoUserInfoKit::barBackButton(std::function<void()> action) {
  auto button = imageButton({0, 0, 45, 30}, "share_back", std::move(action));
  button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  button->setImageEdgeInsets({0, -5, 0, 0});
  return button;
}

std::shared_ptr<ui::Button> ZunoUserInfoKit::topBarBackButton(double width,
                                                              double left,
                                                              std::function<void()> action,
                                                              const std::string& image) {
  // Example: width 42, left 0 and a 12 x 20 image give insets {12, 0, 12, 30}, leaving the image
  // at the left and vertically centred in the 44-point height.
  auto button = imageButton({0, 20, width, 44}, image, std::move(action));
  gfx::Size size = button->image() ? button->image()->size() : gfx::Size{};
  button->setImageEdgeInsets(
      {(44 - size.height) / 2, left, (44 - size.height) / 2, width - left - size.width});
  return button;
}

std::shared_ptr<ui::Label> ZunoUserInfoKit::label(double fontSize,
                                                  gfx::Color color,
                                                  gfx::TextAlignment alignment,
                                                  std::string text) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(gfx::Font::systemFont(fontSize));
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  if (!text.empty())
    label->setText(std::move(text));
  return label;
}

void ZunoUserInfoKit::openLink(const std::string& url,
                               const std::string& failure,
                               bool interaction) {
  auto& app = ui::Application::shared();
  // An empty reason shows `failure` alone; otherwise it shows `failure`, a full-width colon, and
  // the reason.
  auto fail = [failure, interaction](const std::string& reason) {
    ProgressHUD::showError(reason.empty() ? failure : failure + "：" + reason, interaction);
  };
  // Fails at once if the URL cannot be opened or openURL refuses it. A URL it accepts can still
  // fail later in the callback, which reports its reason.
  if (!app.canOpenURL(url) || !app.openURL(url, [fail](const ui::LinkOpenResult& result) {
        if (!result.opened)
          fail(result.reason);
      })) {
    fail({});
  }
}

std::string ZunoUserInfoKit::jpeg(const gfx::Image& image, double quality) {
  auto bytes = image.encodeJPEG(quality);
  // The encoded bytes are copied one by one into a string, which is used here only as a byte
  // container.
  return std::string(bytes.begin(), bytes.end());
}

std::string ZunoUserInfoKit::errorMessage(const ZunoErrorPtr& error) {
  // The server's message wins when present. A null error yields an empty string.
  if (error && error->mMsg())
    return *error->mMsg();
  return error ? error->showErrorDescription() : std::string();
}

double ZunoUserInfoKit::figureHeight(const ui::Label& label, double designed) {
  // Measured at the label's current width and rounded up. Example: designed 20 with a fitted
  // height of 20.3 gives 21; a fitted height of 18 keeps 20.
  return std::max(designed, std::ceil(label.sizeThatFits({label.frame().width(), 0}).height));
}

gfx::ImagePtr ZunoUserInfoKit::screenImage(const char* name) {
  return gfx::Image::named(name, ui::Screen::main().scale());
}

double ZunoUserInfoKit::shorterScreenSide() {
  auto size = ui::Screen::main().bounds().size;
  // The same answer in portrait and landscape.
  return std::min(size.width, size.height);
}
