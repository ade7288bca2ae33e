#pragma once

#include "model/ZunoBaseModel.h"

// The account's level block; it names no fields, so ZunoUserModel keeps the JSON as it
// comes.
class ZunoUserLevelInfoModel : public ZunoBaseModel {
 public:
};
