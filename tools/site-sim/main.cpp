// site-sim [--port N]: serves the simulated site on 127.0.0.1 until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>

#include "site-sim/SiteSim.h"

namespace {

void usage() {
  std::fprintf(stderr, "usage: site-sim [--port N]\n");
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--port" || arg == "-p") && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "site-sim: bad port \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else {
      usage();
      return 2;
    }
  }

  // Block the stop signals before any thread starts, so that every server thread inherits the
  // mask and only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sitesim::SiteSim sim;
  std::string error;
  if (!sim.start(static_cast<uint16_t>(port), &error)) {
    std::fprintf(stderr, "site-sim: cannot listen on port %ld: %s\n", port, error.c_str());
    return 1;
  }
  std::printf("site-sim listening on %s\n", sim.origin().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  std::printf("site-sim stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  sim.stop();
  return 0;
}
