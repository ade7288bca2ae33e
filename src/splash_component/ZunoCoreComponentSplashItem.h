#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Value.h"
#include "splash_component/ZunoCoreComponentItem.h"

// One splash item of the splash component. JSON keys: "type", "image", "width", "height",
// "start_time", "end_time", "times", "ver", "duration", "animate", "key", "skip", "param".
class ZunoCoreComponentSplashItem : public ZunoCoreComponentItem {
 public:
  // Downloaded images larger than this are refused (the reply is cut off, not stored).
  static constexpr size_t kMaxImageBytes = 8u << 20;

  ZunoCoreComponentSplashItem() { needCache = true; }

  uint64_t type = 0;
  std::string image;
  int64_t width = 0;
  int64_t height = 0;
  double start = 0;
  double end = 0;
  int64_t times = 0;
  std::string ver;
  double duration = 0;
  int64_t animation = 0;
  std::string key;
  int64_t shouldAddSkipFeture = 0;
  std::string jumpUrl;

  // Maps a JSON object; null with a reason when an element of the wrong kind is met.
  static std::shared_ptr<ZunoCoreComponentSplashItem> fromJson(const base::Value& json,
                                                               std::string* error = nullptr);
  // Every field, for the splash record, and back.
  base::Value archive() const;
  static std::shared_ptr<ZunoCoreComponentSplashItem> unarchive(const base::Value& value);

  bool cacheToDisk() override;
  bool isCached() const override;
  // The installed or staging folder plus the MD5 of the image link; nullopt without an image.
  std::optional<std::filesystem::path> getCachedFilePath() const;
  // Answers `key` whatever it is given.
  std::string getMd5(const std::string& /*ignored*/) const { return key; }
};
