#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "site-sim/HttpServer.h"

namespace sitesim {

// A site whose room replies carry giant lists, for runs that measure the app against them: each
// chosen list is answered with `entries` entries of its own shape, by canned replies that go
// before the routes (and so are neither signed-checked nor kept in the state file).
//
//   topics     "Assistant/TopicList"
//   rankings   "AppRoom/getGiftTop" and "AppRoom/opTop"
//   medals     "AppRoom/medalRankList"
//   gifts      "mhand/Assistant/getRoomGift"
//   income     "mhand/Assistant/incomeList" (its records and its months)
//   all        every one of them
class GiantLists {
 public:
  static constexpr size_t kMaxEntries = 1000000;

  // "NAME:ENTRIES", e.g. "topics:200000"; none with the reason in `*error` for a wrong one.
  struct Choice {
    std::string list;
    size_t entries = 0;
  };
  static std::optional<Choice> parse(const std::string& spec, std::string* error);

  // Scripts the chosen list(s) on `http` for every request from now on.
  static void install(HttpServer& http, const Choice& choice);
};

}  // namespace sitesim
