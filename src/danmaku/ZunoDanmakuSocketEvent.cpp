/*
 * Maps each connection event kind to the short lower-case name that observers and diagnostics
 * print.
 */
#include "danmaku/ZunoDanmakuSocketEvent.h"

const char* ZunoDanmakuSocketEvent::kindName(Kind kind) {
  switch (kind) {
    case Kind::Connecting:
      return "connecting";
    case Kind::Reconnecting:
      return "reconnecting";
    case Kind::Connected:
      return "connected";
    case Kind::Refused:
      return "refused";
    case Kind::TimedOut:
      return "timed out";
    case Kind::WrongProtocol:
      return "wrong protocol version";
    case Kind::Closed:
      return "closed by the server";
    case Kind::Failed:
      return "failed";
    case Kind::RetryScheduled:
      return "retry scheduled";
  }
  // Only a value outside the listed kinds, such as one cast from an integer, reaches here; it gets
  // the default kind's name.
  return "failed";
}
