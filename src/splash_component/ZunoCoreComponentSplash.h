#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "splash_component/ZunoCoreComponent.h"
#include "splash_component/ZunoCoreComponentSplashItem.h"

// The splash component: "config" with {"version", "data": [items]} and the item images named
// by the MD5 of their links.
class ZunoCoreComponentSplash : public ZunoCoreComponent {
 public:
  // A configuration reply larger than this is refused.
  static constexpr size_t kMaxConfigBytes = 1u << 20;

  ZunoCoreComponentSplash();

  std::vector<std::shared_ptr<ZunoCoreComponentSplashItem>> splashItems;
  bool hasItems = false;  // false until a configuration with a "data" list was read

  void build() override;
  bool buildFromIPA() override;
  std::shared_ptr<ZunoCoreComponent> updateWithResponseIsSuccess(
      bool* success,
      ZunoErrorPtr* error,
      const std::optional<std::string>& cacheData) override;
  // Checks the configuration `data` and installs it (with its images when `needCache`) as
  // `target`'s content.
  bool dealJsonSplash(ZunoCoreComponentSplash& target,
                      bool* success,
                      ZunoErrorPtr* error,
                      const std::string& data,
                      bool needCache);
  std::string updateUrl() const;
};
