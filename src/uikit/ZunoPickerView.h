#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "uikit/ZNPickerWheel.h"

// A panel with a 240-point single-column wheel of texts at the bottom of a view of the caller's
// choosing; a tap anywhere confirms the current row through a block and hides the panel. The
// caller keeps it and shows it again with new data. Escape does what the tap does. Main thread
// only.
class ZunoPickerView : public ui::View {
 public:
  static constexpr double kWheelHeight = 240;
  static constexpr double kAnimationDuration = 0.25;
  using Action = std::function<void(const std::string& title, int64_t row)>;

  static std::shared_ptr<ZunoPickerView> make(const gfx::Rect& frame);

  std::string className() const override { return "ZunoPickerView"; }

  const std::vector<std::string>& data() const { return data_; }
  int64_t selectRow() const { return selectRow_; }
  std::shared_ptr<ZNPickerWheel> pickerView() const { return pickerView_; }
  std::shared_ptr<ui::View> bgView() const { return bgView_; }

  // Stores the rows and, when given, the block (a null block keeps the one before); reloads.
  void setDataArray(std::vector<std::string> data, Action action);
  // A row within the data turns the wheel to it; any other row is ignored.
  void setSelectRow(int64_t row);
  // Shows the view and slides the wheel up; taps are ignored during the slide.
  void show();
  // Slides the wheel down and hides the view.
  void hidden();
  // The tap: reports the row when it names one of the rows (no rows, or a row past the end
  // of a shorter list, report nothing), then hides.
  void didSelect();

  // Wheel callbacks.
  int64_t numberOfComponentsInPickerView() const { return 1; }
  int64_t numberOfRowsInComponent(int64_t component) const;
  std::string titleForRow(int64_t row, int64_t component) const;
  void didSelectRowInComponent(int64_t row, int64_t component);

  void layoutSubviews() override;

  explicit ZunoPickerView(const gfx::Rect& frame);

 private:
  void setup();

  std::vector<std::string> data_;
  Action action_;
  int64_t selectRow_ = 0;
  std::shared_ptr<ZNPickerWheel> pickerView_;
  std::shared_ptr<ui::View> bgView_;
};
