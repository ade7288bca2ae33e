#pragma once

#include <optional>
#include <string>

// The record of a further kind of component (declared for later use): a name, which reads as
// absent for now, a version and the time it was installed.
class ZunoCoreComponentV2 {
 public:
  std::optional<std::string> componentName() const { return std::nullopt; }
  void setComponentName(std::string /*name*/) {}

  std::string ver;
  double updateTime = 0;
};
