#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"
#include "platform/ui/WheelNotches.h"

// A single-column wheel of text rows: the selected row sits in the middle band, its neighbours
// above and below. The platform's toolkit has no picker wheel, so the kit carries this small
// one. Rows come from the callbacks; a vertical drag turns the wheel row by row, and so does the
// mouse wheel, a row a notch (away from the user: the row above), each telling didSelectRow of
// a new row as the drag does.
class ZNPickerWheel : public ui::View {
 public:
  static constexpr double kRowHeight = 36;

  explicit ZNPickerWheel(const gfx::Rect& frame = {});
  std::string className() const override { return "PickerView"; }

  // Data source and delegate, as callbacks.
  std::function<int64_t()> numberOfRows;
  std::function<std::string(int64_t row)> titleForRow;
  std::function<void(int64_t row)> didSelectRow;

  int64_t selectedRow() const { return selected_; }
  // Turns the wheel to `row` (clamped to the rows there are); tells nobody.
  void selectRow(int64_t row, bool animated);
  void reloadAllComponents();

  void draw(gfx::Canvas& canvas) override;
  void touchesBegan(const ui::Touches& touches, const ui::Event& event) override;
  void touchesMoved(const ui::Touches& touches, const ui::Event& event) override;
  void touchesEnded(const ui::Touches& touches, const ui::Event& event) override;
  bool scrollWheel(gfx::Point point, double delta) override;

 private:
  int64_t rowCount() const;

  int64_t selected_ = 0;
  std::optional<double> dragStartY_;
  int64_t dragStartRow_ = 0;
  ui::WheelNotches wheelNotches_;
};
