#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A readable name and a hardware-generation rank for a machine identifier ("iPhone8,1"), from a
// fixed table. An identifier not in the table falls back to its family (the part before the
// comma), else to an entry named by the identifier itself with rank 90.
class ZNDeviceModel {
 public:
  ZNDeviceModel(std::string platform, std::string name, int64_t rank);

  static std::shared_ptr<const ZNDeviceModel> modelWithName(const std::string& identifier);
  // This machine's identifier: the "machine" field of uname ("x86_64" on a 64-bit PC).
  static std::string currentModelName();
  static std::shared_ptr<const ZNDeviceModel> currentModel();
  // This machine's operating system version, as a phone tells its system's ("9.3.2"): the
  // release of the system installed, VERSION_ID of os-release ("12" on Debian 12), else where
  // the system names none (a rolling release) the kernel's release.
  static std::string currentSystemVersion();
  // VERSION_ID of an os-release text, its quotes and escapes undone; "" when it has none.
  static std::string systemVersionFromOsRelease(const std::string& osRelease);

  const std::string& platform() const { return platform_; }
  const std::string& name() const { return name_; }
  int64_t rank() const { return rank_; }

 private:
  std::string platform_;
  std::string name_;
  int64_t rank_;
};
