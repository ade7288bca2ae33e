#pragma once

#include <memory>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The live site's calls of the anchor's user centre: the room cover slots ("mhand/assistant/
// getCover", "changePic" and the multipart "updateCover"), the fan-medal application
// ("Assistant/applyMedal"), the income figures and records ("mhand/Assistant/income",
// "incomeList") and the account security page ("Assistant/getRoomUrl", a small HTML page).
// Paths are case-sensitive as the site spells them; every call needs a correct signature and
// a valid access key, but the uploaded pictures, served back under "/live/cover/", do not.
class LiveAssistantSite {
 public:
  static void install(HttpServer& http, std::shared_ptr<SiteState> state);
};

}  // namespace sitesim
