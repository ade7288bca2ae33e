#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/WheelNotches.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual int64_t numberOfComponents(PickerView& picker) = 0;
  virtual int64_t numberOfRows(PickerView& picker, int64_t component) = 0;
};

// Titles, sizes and the selection event; all optional.
class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<std::string> titleForRow(PickerView& /*picker*/,
                                                 int64_t /*row*/,
                                                 int64_t /*component*/) {
    return std::nullopt;
  }
  virtual std::optional<double> rowHeight(PickerView& /*picker*/, int64_t /*component*/) {
    return std::nullopt;
  }
  virtual std::optional<double> widthForComponent(PickerView& /*picker*/, int64_t /*component*/) {
    return std::nullopt;
  }
  virtual void didSelectRow(PickerView& /*picker*/, int64_t /*row*/, int64_t /*component*/) {}
};

// Wheels of rows side by side; the row in the middle band is selected. Dragging a wheel moves
// it a row per row height; a tap above or below the band steps one row; each notch of the mouse
// wheel over it turns it by one row (away from the user: the row above). Each of these tells the
// delegate of the row it ends on when that row is another.
class PickerView : public View {
 public:
  static constexpr double kDefaultRowHeight = 32;

  explicit PickerView(const gfx::Rect& frame = {});
  std::string className() const override { return "PickerView"; }

  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<PickerViewDataSource> source);
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PickerViewDelegate> delegate);

  int64_t numberOfComponents();
  int64_t numberOfRows(int64_t component);
  // -1 when the component has no rows.
  int64_t selectedRow(int64_t component);
  void selectRow(int64_t row, int64_t component, bool animated = false);
  void reloadAllComponents();
  void reloadComponent(int64_t component);
  double rowHeight(int64_t component);
  // The column of a component in the picker's coordinates.
  gfx::Rect rectForComponent(int64_t component);

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void draw(gfx::Canvas& canvas) override;
  void touchesBegan(const Touches& touches, const Event& event) override;
  void touchesMoved(const Touches& touches, const Event& event) override;
  void touchesEnded(const Touches& touches, const Event& event) override;
  void touchesCancelled(const Touches& touches, const Event& event) override;
  bool scrollWheel(gfx::Point point, double delta) override;
  // A row chosen by hand (not by selectRow).
  bool holdsUserInput() const override { return pickedByHand_; }

 private:
  void clampSelections();
  // A turn by hand (a drag, a tap or the wheel) chose `row`: the delegate hears of it.
  void choseByHand(int64_t row, int64_t component);
  int64_t componentAt(gfx::Point p);

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  std::vector<int64_t> selected_;
  bool pickedByHand_ = false;
  int64_t dragComponent_ = -1;
  int64_t dragStartRow_ = 0;
  double dragStartY_ = 0;
  bool dragged_ = false;
  WheelNotches wheelNotches_;
  int64_t wheelComponent_ = -1;
};

}  // namespace ui
