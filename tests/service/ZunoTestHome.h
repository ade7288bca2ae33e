#pragma once

#include "model/ZunoLiveConfig.h"
#include "platform/base/AppFolders.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZunoTestEnvironment.h"

// A fresh, temporary app home for the settings store: nothing stored, no shared instances.
// restart() drops the in-memory state as a process restart would and reads the files again.
using ZunoTestHome = ZunoTestEnvironment;
