#pragma once

#include "platform/ui/View.h"

namespace ui {

// The view a table cell's content goes into (its own class name, as touch filters look for it).
class TableViewCellContentView : public View {
 public:
  using View::View;
  std::string className() const override { return "TableViewCellContentView"; }
};

}  // namespace ui
