// Built with the room's warning options by the end_figures_left_out_warn test: a figure without
// a default that the initialiser leaves out must be reported.
#include "model/ZunoEndFigures.h"

ZunoEndFigures figuresWithoutViewers() {
  return ZunoEndFigures{"01:02:03"};
}
