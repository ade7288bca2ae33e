#pragma once

#include <filesystem>

#include "LiveArt.h"

// The live room panels' pictures: the topic picker's selection mark, the watermark's close mark,
// both rooms' topic tips, the tab panel's gesture hints, the fan-medal ranking's ten rank badges
// and the seven-day ranking's coin.
bool writeRoomPanelArt(const std::filesystem::path& images, const ArtWriter& write);
