#pragma once

#include <memory>

class ZunoDanmakuRoomObserver;

// What every comment socket offers.
class ZunoDanmakuSocketProtocol {
 public:
  virtual ~ZunoDanmakuSocketProtocol() = default;
  // Call before connect(), on the main thread: what the connection hears for its room is also
  // told to `observer` (see ZunoDanmakuRoomObserver). A socket that decodes nothing ignores it.
  virtual void setRoomObserver(std::weak_ptr<ZunoDanmakuRoomObserver> /*observer*/) {}
  // Opens the connection and keeps it up (hello or handshake, keep-alive, reading,
  // reconnecting) until close().
  virtual void connect() = 0;
  // Ends the socket's work for good: no reconnect follows, nothing more is posted. Main thread;
  // a socket that decodes the room's events tells the observer, before it returns, the gift
  // sends it has read and not yet told.
  virtual void close() = 0;
  // Keep-alive on demand (spelt as the interface has always spelt it).
  virtual void attach() = 0;
};
