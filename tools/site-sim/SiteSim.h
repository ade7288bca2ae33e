#pragma once

#include <cstdint>
#include <string>

#include <memory>

#include "site-sim/HttpServer.h"

namespace sitesim {

class CommentServerV1;
class CommentServerV2;
class SiteState;

// The local stand-in of the site: every simulated service behind one HTTP origin on
// 127.0.0.1. Tests start one in-process; the site-sim program starts one for the app.
class SiteSim {
 public:
  SiteSim();
  ~SiteSim();
  SiteSim(const SiteSim&) = delete;
  SiteSim& operator=(const SiteSim&) = delete;

  // Starts serving; `httpPort` 0 picks a free port. False, with the reason in `*error`, when
  // a listener cannot be opened.
  bool start(uint16_t httpPort = 0, std::string* error = nullptr);
  void stop();
  bool isRunning() const { return http_.isRunning(); }

  uint16_t httpPort() const { return http_.port(); }
  // "http://127.0.0.1:PORT"
  std::string origin() const { return http_.origin(); }

  HttpServer& http() { return http_; }

  // The comment servers of both protocol versions. They start only when asked, since most
  // tests of the HTTP services do not need them; the site-sim program starts both.
  bool startCommentServers(uint16_t v1Port = 0, uint16_t v2Port = 0, std::string* error = nullptr);
  CommentServerV1& commentV1() { return *commentV1_; }
  CommentServerV2& commentV2() { return *commentV2_; }
  // From now until the simulator goes, a room of `state` that the site takes off the air is
  // told on both comment servers (RoomLiveness::tellEndings). ServiceSites::install does this.
  void tellRoomEndings(const std::shared_ptr<SiteState>& state);

 private:
  void installRoutes();

  HttpServer http_;
  std::unique_ptr<CommentServerV1> commentV1_;
  std::unique_ptr<CommentServerV2> commentV2_;
  std::weak_ptr<SiteState> toldState_;
};

}  // namespace sitesim
