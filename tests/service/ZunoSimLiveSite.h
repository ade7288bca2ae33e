#pragma once

#include <mutex>
#include <string>

#include "model/ZunoServiceHosts.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/Signature.h"
#include "site-sim/SiteSim.h"

// The site simulator on loopback with every service of the client pointed at it. The live
// site checks each request's signature, as the real one does, and answers with the reply the
// test set.
class ZunoSimLiveSite {
 public:
  ZunoSimLiveSite() {
    started_ = sim_.start(0, &startError_);
    ZunoServiceHosts::setSiteOriginForTesting(sim_.origin());
    sim_.http().routePrefix("*", "/live/", [this](const sitesim::Request& request) {
      if (auto refused = sitesim::Signature::check(request))
        return *refused;
      std::lock_guard lock(mutex_);
      return reply_;
    });
  }
  ~ZunoSimLiveSite() {
    ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
    sim_.stop();
  }
  ZunoSimLiveSite(const ZunoSimLiveSite&) = delete;
  ZunoSimLiveSite& operator=(const ZunoSimLiveSite&) = delete;

  bool started() const { return started_; }
  const std::string& startError() const { return startError_; }
  sitesim::HttpServer& http() { return sim_.http(); }

  void setReply(sitesim::Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }

 private:
  sitesim::SiteSim sim_;
  bool started_ = false;
  std::string startError_;
  std::mutex mutex_;
  sitesim::Reply reply_ = sitesim::JsonEnvelope::ok({{"room_id", 7}, {"title", "t"}}).reply();
};
