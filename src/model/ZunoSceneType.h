#pragma once

#include <cstdint>

// The scene a broadcast is set up for, picked on the prepare screen; it decides the pushed
// picture's size. Stored in the settings as its number ("LIVE_CLEAR_TYPE").
enum class ZunoSceneType : uint64_t {
  Person = 200,
  Outdoor = 201,
};
