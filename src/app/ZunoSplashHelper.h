#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZunoWindow;
class ZunoCoreComponentSplash;
class ZunoCoreComponentSplashItem;

// Chooses the launch splash: an item of the splash component, through the record of items in
// the user defaults, when the remote splash is switched on; else the image that ships.
class ZunoSplashHelper {
 public:
  static constexpr const char* kRecordKey = "ZunoSplashRecord";
  static constexpr const char* kRemoteSwitchKey = "ZunoSplashUmengOn";
  static constexpr double kDefaultDuration = 1.5;

  static void showSplash(const std::shared_ptr<ZunoWindow>& window);
  static void showMeTheMoney(std::optional<std::string> imagePath,
                             const std::shared_ptr<ZunoWindow>& window,
                             uint64_t animationType,
                             double duration,
                             int64_t shouldAddSkipFeture,
                             std::optional<std::string> jumpUrl);
  // Rewrites the record from a newly installed component.
  static void updateSplash(const std::shared_ptr<ZunoCoreComponentSplash>& component);

  // The record's items (null when none is stored or it cannot be read), and storing them.
  static std::optional<std::vector<std::shared_ptr<ZunoCoreComponentSplashItem>>> readRecord();
  static void writeRecord(const std::vector<std::shared_ptr<ZunoCoreComponentSplashItem>>& items,
                          bool synchronize);
};
