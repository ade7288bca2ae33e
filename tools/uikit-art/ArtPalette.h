#pragma once

#include "platform/gfx/Color.h"

// The colours that pictures of several screens share.
inline const gfx::Color kWhite = gfx::Color::whiteColor();
// The app's accent: the prepare screen's buttons and the tips' highlights.
inline const gfx::Color kAccentBlue = gfx::Color::rgb(12, 184, 245);
