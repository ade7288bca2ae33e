#pragma once

// How the screens open one another: the shell fills in the routes each screen library declares
// (the prepare screen's user centre, attestation, live container and return to the login
// screen). Called once at start-up, and by tests that walk from one screen to the next.
class ZunoScreenRoutes {
 public:
  static void install();
};
