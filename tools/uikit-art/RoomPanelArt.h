#pragma once

#include <filesystem>

#include "LiveArt.h"

// The live room panels' pictures: the topic picker's selection mark, the watermark's close mark,
// the portrait room's topic tip and the fan-medal ranking's ten rank badges.
bool writeRoomPanelArt(const std::filesystem::path& images, const ArtWriter& write);
