#pragma once

#include <filesystem>

#include "ArtWriter.h"

// The image alerts' pictures: the stop alert, the network tip, the room-lock and cut-off tips of
// the rooms, and the prepare screen's bind-phone tip.
bool writeTipArt(const std::filesystem::path& images, const ArtWriter& write);
