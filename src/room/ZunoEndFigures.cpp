/*
 * Packs the four end figures into one base::Value dictionary whose keys match the field names.
 */
#include "room/ZunoEndFigures.h"

base::Value ZunoEndFigures::toValue() const {
  return base::Value::dictionary({{"time", base::Value(time)},
                                  {"viewer", base::Value(viewer)},
                                  {"fans", base::Value(fans)},
                                  {"rcost", base::Value(rcost)}});
}
