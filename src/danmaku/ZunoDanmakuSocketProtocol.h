#pragma once

// What every comment socket offers.
class ZunoDanmakuSocketProtocol {
 public:
  virtual ~ZunoDanmakuSocketProtocol() = default;
  // Opens the connection and keeps it up (hello or handshake, keep-alive, reading,
  // reconnecting) until close().
  virtual void connect() = 0;
  // Ends the socket's work for good: no reconnect follows, nothing more is posted.
  virtual void close() = 0;
  // Keep-alive on demand (spelt as the interface has always spelt it).
  virtual void attatch() = 0;
};
