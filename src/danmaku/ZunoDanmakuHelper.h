#pragma once

#include <optional>
#include <set>
#include <string>

// The tags of comments this client sent itself and expects back from the server; the overlay
// skips such an echo once and forgets its tag. Nothing records a tag yet, so no comment is
// skipped today.
//
// Main thread only.
class ZunoDanmakuHelper {
 public:
  static ZunoDanmakuHelper& shared();

  // An absent tag is never one of ours.
  bool checkoutIsSelfDanmaku(const std::optional<std::string>& tag) const;
  void removeSelfDanmaku(const std::optional<std::string>& tag);
  void addSkipSelfDanmaku(const std::optional<std::string>& tag);

 private:
  ZunoDanmakuHelper() = default;
  std::set<std::string> dic_;
};
