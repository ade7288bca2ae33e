#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace media {

// One song of the music library.
struct MediaItem {
  std::string assetURL;  // the file's path
  std::string title;     // the title tag, else the file name without its extension
  std::optional<double> playbackDuration;  // seconds; nullopt when unknown
};

// The device's music library: a folder of audio files ($CASTNOVA_MUSIC, else ~/Music, or what
// setLibraryDirectory says), read with libavformat. The songs query lists at most kMaxSongs
// files (the first by path), sorted by title, then path. A file that libavformat cannot read is
// listed by its name without a duration; playing it fails. Safe from any thread; it reads the
// disk, so keep it off the main thread where the folder may be large.
class MusicLibrary {
 public:
  static constexpr size_t kMaxSongs = 500;

  static void setLibraryDirectory(std::filesystem::path directory);
  static std::filesystem::path libraryDirectory();

  static std::vector<MediaItem> songsQuery();
  static std::vector<MediaItem> scan(const std::filesystem::path& folder,
                                     size_t maxSongs = kMaxSongs);
  static bool isAudioFile(const std::filesystem::path& path);
};

}  // namespace media
