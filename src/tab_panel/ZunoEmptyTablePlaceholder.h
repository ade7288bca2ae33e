#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

// The picture and text a ranking table shows while it has no rows: laid over the table's
// bounds, centred, never scrolling. reload() asks the table for its row count and the owner for
// the picture and text. Main thread only.
class ZunoEmptyTablePlaceholder : public ui::View {
 public:
  static std::shared_ptr<ZunoEmptyTablePlaceholder> make();
  ZunoEmptyTablePlaceholder();
  std::string className() const override { return "ZunoEmptyTablePlaceholder"; }

  // Shown exactly when the table has no rows.
  void reload(ui::TableView& table, const std::string& imageName, const std::string& text);

  std::shared_ptr<ui::ImageView> imageView() const { return imageView_; }
  std::shared_ptr<ui::Label> textLabel() const { return textLabel_; }
  const std::string& imageName() const { return imageName_; }

  // The placeholder picture by screen: phones whose longer side is under 568 points get the
  // small one.
  static std::string imageNameForScreen();

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> textLabel_;
  std::string imageName_;
};
