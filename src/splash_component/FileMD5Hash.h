#pragma once

#include <filesystem>
#include <optional>
#include <string>

class FileMD5Hash {
 public:
  // Lower-case hex MD5 of a file, read in chunks of 4096 bytes; nullopt when the file cannot be
  // opened, is not a regular file (a FIFO is refused without waiting) or a read fails.
  static std::optional<std::string> computeMD5HashOfFileInPath(const std::filesystem::path& path);
};
