#pragma once

#include <filesystem>

#include "LiveArt.h"

// The broadcasting room's own pictures: the close and lock marks, the tool-bar backdrop, the
// status bar's icons, the end panel's backgrounds, points help and separator, the keyword row's
// delete mark.
bool writeRoomArt(const std::filesystem::path& images, const ArtWriter& write);
