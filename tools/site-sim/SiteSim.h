#pragma once

#include <cstdint>
#include <string>

#include "site-sim/HttpServer.h"

namespace sitesim {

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

 private:
  void installRoutes();

  HttpServer http_;
};

}  // namespace sitesim
