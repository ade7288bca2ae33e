#pragma once

#include <functional>
#include <string>

// What a comment socket tells a diagnostic observer about its connection: each attempt, each
// established connection, each way a connection fails or ends, and each retry it schedules. It
// changes nothing in what the socket does; it is there so a person (the probe) or a test can see
// why comments stop arriving.
//
// `detail` is a sentence for a person ("127.0.0.1:4000 refused the connection"). It names the
// server and what went wrong, never the room's or the user's ids.
struct ZunoDanmakuSocketEvent {
  enum class Kind {
    Connecting,      // the first attempt of a socket starts
    Reconnecting,    // a later attempt starts
    Connected,       // the TCP connection is up; the greeting goes out
    Refused,         // the server's host refused the connection
    TimedOut,        // no connection, or nothing read, within the time allowed
    WrongProtocol,   // the server's bytes are not packets of the socket's protocol version
    Closed,          // the server ended the connection
    Failed,          // any other failure (a name that does not resolve, a transport error, ...)
    RetryScheduled,  // the next attempt is due after a delay
  };

  Kind kind = Kind::Failed;
  std::string detail;

  // A short lower-case name of the kind ("refused", "timed out", ...).
  static const char* kindName(Kind kind);
};

// Called on the socket's own queue, one event at a time, in the order they happen.
using ZunoDanmakuSocketObserver = std::function<void(const ZunoDanmakuSocketEvent&)>;

// How the socket group makes a socket, beyond the room's own data.
struct ZunoDanmakuSocketOptions {
  // Told every connection event of the socket; empty: nobody is told.
  ZunoDanmakuSocketObserver observer;
};
