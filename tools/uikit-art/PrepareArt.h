#pragma once

#include <filesystem>

#include "LiveArt.h"

// The prepare screen's pictures: the top and bottom shades, the scene-type capsule, the
// orientation and share marks, the share panel with its five targets, the camera flip, the
// title pen, the room-number mark and the first-run guides.
bool writePrepareArt(const std::filesystem::path& images, const ArtWriter& write);
