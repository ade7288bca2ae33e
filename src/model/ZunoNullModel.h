#pragma once

#include "model/ZunoBaseModel.h"

// The empty reply model: what a request maps into when it names no class of its own.
class ZunoNullModel : public ZunoBaseModel {};
