#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCellContentView.h"
#include "platform/ui/View.h"

namespace ui {

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellAccessoryType {
  None,
  DisclosureIndicator,
  DetailDisclosureButton,
  Checkmark,
  DetailButton
};
enum class TableViewCellSeparatorStyle { None, SingleLine };

// One row of a table: a content view with optional text, detail text and image laid out by the
// style, an accessory on the right, a separator line at the bottom.
class TableViewCell : public View {
 public:
  static constexpr double kDefaultHeight = 44;
  // The gap between the cell's edges and its image, labels and accessory, and between them.
  static constexpr double kContentMargin = 15;

  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
  std::string className() const override { return "TableViewCell"; }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  TableViewCellStyle style() const { return style_; }
  std::shared_ptr<TableViewCellContentView> contentView();
  // Made on first use.
  std::shared_ptr<Label> textLabel();
  std::shared_ptr<Label> detailTextLabel();
  std::shared_ptr<ImageView> imageView();

  TableViewCellAccessoryType accessoryType() const { return accessory_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  std::shared_ptr<View> accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  std::shared_ptr<View> backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);
  gfx::EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const gfx::EdgeInsets& inset);

  // Set by the table.
  void setSeparator(TableViewCellSeparatorStyle style, gfx::Color color);
  // Called before the table hands the cell out again.
  virtual void prepareForReuse();

  // Height for a width (automatic row heights): the labels' text, or what the content view's
  // constrained subviews need, or 44.
  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

 private:
  double accessoryWidth() const;

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<TableViewCellContentView> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessory_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  bool selected_ = false;
  bool highlighted_ = false;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  gfx::EdgeInsets separatorInset_{0, 15, 0, 0};
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::None;
  gfx::Color separatorColor_ = gfx::Color::fromWhite(0.78);
};

}  // namespace ui
