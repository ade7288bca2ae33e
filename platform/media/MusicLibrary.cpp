/*
 * Finds the music folder (a set override, else an environment variable, else ~/Music) and scans it
 * with bounds on depth, entries visited and songs kept. Each kept audio file is probed for a title
 * and duration. The override is shared state behind a function-local mutex, so any thread may set
 * or read it.
 */
#include "platform/media/MusicLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/media/AudioFileDecoder.h"

namespace media {

namespace {

// A function-local static is built on first use, so no static initialization order applies.
base::CheckedMutex& overrideMutex() {
  static base::CheckedMutex mutex;
  return mutex;
}

// Only with overrideMutex() held: the analysis then finds every caller without it.
std::filesystem::path& libraryOverride() REQUIRES(overrideMutex()) {
  static std::filesystem::path path GUARDED_BY(overrideMutex());
  return path;
}

// How deep the scan goes below the library folder.
constexpr int kMaxDepth = 4;

}  // namespace

void MusicLibrary::setLibraryDirectory(std::filesystem::path directory) {
  std::lock_guard lock(overrideMutex());
  libraryOverride() = std::move(directory);
}

std::filesystem::path MusicLibrary::libraryDirectory() {
  {
    std::lock_guard lock(overrideMutex());
    if (!libraryOverride().empty())
      return libraryOverride();
  }
  // An empty variable is treated like an unset one; when HOME is empty too, the empty path makes
  // scan() return no songs.
  if (const char* music = std::getenv("CASTNOVA_MUSIC"); music && *music)
    return music;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / "Music";
  return {};
}

bool MusicLibrary::isAudioFile(const std::filesystem::path& path) {
  // The extension is lowercased first, so "Song.MP3" matches ".mp3".
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const char* kExtensions[] = {".mp3", ".m4a",  ".aac", ".wav",  ".flac", ".ogg",
                                      ".oga", ".opus", ".wma", ".aiff", ".aif"};
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* e) { return ext == e; });
}

std::vector<MediaItem> MusicLibrary::songsQuery() {
  return scan(libraryDirectory());
}

std::vector<MediaItem> MusicLibrary::scan(const std::filesystem::path& folder, size_t maxSongs) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    return {};
  std::filesystem::recursive_directory_iterator it(
      folder, std::filesystem::directory_options::skip_permission_denied, ec);
  // The walk itself is bounded too, so a huge tree cannot stall the caller.
  const size_t maxVisited = maxSongs * 20 + 100;
  size_t visited = 0;
  // An iteration error ends the walk but keeps the files found so far.
  for (std::filesystem::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    if (++visited > maxVisited)
      break;
    // Directories at depth 4 are listed but not entered, so files at most four directories below
    // the folder are found.
    if (it.depth() >= kMaxDepth)
      it.disable_recursion_pending();
    std::error_code fileError;
    if (it->is_regular_file(fileError) && isAudioFile(it->path()))
      files.push_back(it->path());
  }
  // Sorting by path before truncating makes the kept files the first by path, the same set on
  // every scan.
  std::sort(files.begin(), files.end());
  if (files.size() > maxSongs)
    files.resize(maxSongs);
  std::vector<MediaItem> songs;
  songs.reserve(files.size());
  for (const auto& file : files) {
    MediaItem item;
    item.assetURL = file.string();
    if (auto info = AudioFileDecoder::probe(file.string())) {
      item.title = info->title;
      item.playbackDuration = info->duration;
    }
    if (item.title.empty())
      item.title = file.stem().string();
    songs.push_back(std::move(item));
  }
  // A stable sort keeps path order among songs with equal titles.
  std::stable_sort(songs.begin(), songs.end(),
                   [](const MediaItem& a, const MediaItem& b) { return a.title < b.title; });
  return songs;
}

}  // namespace media
