/*
 * A placeholder view that sits over a ranking table and holds an image above a wrapping grey
 * label. reload sets both and hides the view whenever the table has any row. layoutSubviews
 * centres the image and label together vertically in the view's bounds.
 */
#include "tab_panel/ZunoEmptyTablePlaceholder.h"

#include <algorithm>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ZunoEmptyTablePlaceholder> ZunoEmptyTablePlaceholder::make() {
  return std::make_shared<ZunoEmptyTablePlaceholder>();
}

ZunoEmptyTablePlaceholder::ZunoEmptyTablePlaceholder() {
  // It takes no touches and stays hidden until reload finds an empty table.
  setUserInteractionEnabled(false);
  setHidden(true);
  imageView_ = std::make_shared<ui::ImageView>();
  addSubview(imageView_);
  textLabel_ = std::make_shared<ui::Label>();
  textLabel_->setFont(gfx::Font::systemFont(12));
  textLabel_->setTextColor(gfx::Color::rgb(102, 102, 102));
  textLabel_->setTextAlignment(gfx::TextAlignment::Center);
  textLabel_->setNumberOfLines(0);
  addSubview(textLabel_);
}

std::string ZunoEmptyTablePlaceholder::imageNameForScreen() {
  const auto& screen = ui::Screen::main();
  const auto size = screen.bounds().size;
  const bool phone = screen.idiom() != ui::UserInterfaceIdiom::Pad;
  return phone && std::max(size.width, size.height) < 568 ? "live_seempty_ico"
                                                          : "live_fansempty_ico";
}

void ZunoEmptyTablePlaceholder::reload(ui::TableView& table,
                                       const std::string& imageName,
                                       const std::string& text) {
  imageName_ = imageName;
  imageView_->setImage(gfx::Image::named(imageName, ui::Screen::main().scale()));
  textLabel_->setText(text);
  int64_t rows = 0;
  // Rows are summed over every section, so one row in any section hides the placeholder.
  for (int64_t section = 0; section < table.numberOfSections(); ++section)
    rows += table.numberOfRows(section);
  setHidden(rows > 0);
  setNeedsLayout();
}

void ZunoEmptyTablePlaceholder::layoutSubviews() {
  ui::View::layoutSubviews();
  const auto size = bounds().size;
  const auto image = imageView_->image();
  const gfx::Size imageSize = image ? image->size() : gfx::Size{0, 0};
  const double textHeight =
      textLabel_->text().empty() ? 0 : textLabel_->sizeThatFits({size.width - 20, 1e6}).height;
  // The 8-point gap is used only when both image and text have height. Example: bounds 400 high,
  // image 100, text 30 gives top = (400 − 100 − 8 − 30) / 2 = 131, so the label starts at 239.
  const double gap = textHeight > 0 && imageSize.height > 0 ? 8 : 0;
  const double top = (size.height - imageSize.height - gap - textHeight) / 2;
  imageView_->setFrame(
      {(size.width - imageSize.width) / 2, top, imageSize.width, imageSize.height});
  textLabel_->setFrame({10, top + imageSize.height + gap, size.width - 20, textHeight});
}
