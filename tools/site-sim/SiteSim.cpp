#include "site-sim/SiteSim.h"

#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/RoomLiveness.h"

namespace sitesim {

SiteSim::SiteSim()
    : commentV1_(std::make_unique<CommentServerV1>()),
      commentV2_(std::make_unique<CommentServerV2>()) {
  installRoutes();
}

SiteSim::~SiteSim() {
  stop();
  // The state may outlive the servers it was told of.
  if (auto state = toldState_.lock())
    RoomLiveness::tellEndings(state, {});
}

void SiteSim::tellRoomEndings(const std::shared_ptr<SiteState>& state) {
  toldState_ = state;
  RoomLiveness::tellEndings(state, {commentV1_.get(), commentV2_.get()});
}

bool SiteSim::start(uint16_t httpPort, std::string* error) {
  return http_.start(httpPort, error);
}

void SiteSim::stop() {
  commentV1_->stop();
  commentV2_->stop();
  http_.stop();
}

bool SiteSim::startCommentServers(uint16_t v1Port, uint16_t v2Port, std::string* error) {
  if (!commentV1_->isRunning() && !commentV1_->start(v1Port, error))
    return false;
  if (!commentV2_->isRunning() && !commentV2_->start(v2Port, error))
    return false;
  return true;
}

void SiteSim::installRoutes() {
  // A liveness answer for scripts and people checking that the simulator is up.
  http_.route("GET", "/", [](const Request&) {
    return JsonEnvelope::ok({{"service", "site-sim"}}).reply();
  });
}

}  // namespace sitesim
