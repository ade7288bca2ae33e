/*
 * Serves both comment protocols through one flow: each accepted socket becomes a Session, and the
 * bytes it receives go to handle(). handle() adds them to the session's buffer, lets the protocol
 * version's parseClient take whole packets off the front, records the events, and answers
 * greetings and keep-alives. The script, comment filter and join commands live under mutex_ and
 * are copied out for each batch, so callbacks and sends run without the lock. Senders such as
 * sendToAll and the ticker thread reach connections through openSessions(), and sendToRoom chooses
 * them by the roomId each greeting stored. stop() ends the ticker before the TCP listener.
 */
#include "site-sim/CommentServer.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

namespace sitesim {

// One per accepted connection; it passes every read straight to the owning server's handle().
class CommentServer::Session final : public TcpSession {
 public:
  Session(asio::ip::tcp::socket socket, CommentServer& server)
      : TcpSession(std::move(socket)), server_(server) {}

  // The unparsed tail of what the client sent. parseClient removes only complete packets, so a
  // packet split across reads is parsed once its last byte arrives.
  std::string buffer;
  // The room its greeting joined, 0 before it; read by senders on other threads.
  std::atomic<int64_t> roomId{0};

 protected:
  void onData(std::string_view bytes) override { server_.handle(*this, bytes); }

 private:
  CommentServer& server_;
};

// The listener's factory makes every accepted socket a Session; that is what lets sendToRoom cast
// the sessions it gets back to Session.
CommentServer::CommentServer()
    : tcp_([this](asio::ip::tcp::socket socket) -> std::shared_ptr<TcpSession> {
        return std::make_shared<Session>(std::move(socket), *this);
      }) {}

CommentServer::~CommentServer() {
  // The ticker thread sends through tcp_, so it is joined here, before tcp_ is destroyed.
  stop();
}

// Reads the four bytes at `at` as big-endian, so 00 00 01 02 gives 258; the caller must make sure
// four bytes are there.
uint32_t CommentServer::readBE32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// High byte first: 0x1234 is written as 12 34.
void CommentServer::appendBE16(std::string& out, uint16_t v) {
  out.push_back(char(v >> 8));
  out.push_back(char(v & 0xFF));
}

// Two 16-bit halves, high first: 0x01020304 is written as 01 02 03 04.
void CommentServer::appendBE32(std::string& out, uint32_t v) {
  appendBE16(out, uint16_t(v >> 16));
  appendBE16(out, uint16_t(v & 0xFFFF));
}

bool CommentServer::start(uint16_t port, std::string* error) {
  return tcp_.start(port, error);
}

void CommentServer::stop() {
  stopTicker();
  tcp_.stop();
}

void CommentServer::useSampleScript() {
  // The audience as it is when each newcomer joins, not as it was when the script was set.
  std::vector<ScriptPacket> script = {ScriptPacket{}};
  // Only DANMU_MSG, SEND_GIFT and WELCOME are kept, so no script packet ends or locks the room,
  // and only comments carry text for the filter.
  for (const auto& command : sampleCommands()) {
    const auto message = nlohmann::json::parse(command);
    const std::string cmd = message.value("cmd", "");
    if (cmd == "DANMU_MSG")
      script.push_back({commandPacket(command), message.at("info").at(1).get<std::string>()});
    else if (cmd == "SEND_GIFT" || cmd == "WELCOME")
      script.push_back({commandPacket(command), {}});
  }
  // The commands are parsed before the lock is taken; the lock is held only for the swap.
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

void CommentServer::setCommentFilter(CommentFilter hides) {
  std::lock_guard lock(mutex_);
  hides_ = std::move(hides);
}

void CommentServer::setJoinCommands(JoinCommands commands) {
  std::lock_guard lock(mutex_);
  joinCommands_ = std::move(commands);
}

void CommentServer::startTicker(double intervalSeconds) {
  // stopTicker joins any running ticker first. lower() then clears the signal that stop left
  // raised, so the new thread's first wait is not cut short.
  stopTicker();
  tickerStop_.lower();
  std::lock_guard lock(tickerMutex_);
  ticker_ = std::thread([this, intervalSeconds] {
    static const char* kTexts[] = {"hello!",          "nice picture",       "666",
                                   "where is this?",  "the sound is great", "first time here",
                                   "\"quoted\" words"};
    static const char* kNames[] = {"viewer", "night owl", "fan #1", "lurker"};
    // The tick selects text, name and id by remainder. At tick 5 the comment is "first time here"
    // from "night owl" with id 1001, and a gift follows. At tick 3 the count is 100 + 21 = 121;
    // counts stay within 100 to 999.
    uint64_t tick = 0;
    // The loop keeps running while sleepFor returns true; stopTicker raises tickerStop_ and then
    // joins this thread.
    while (tickerStop_.sleepFor(std::chrono::duration<double>(intervalSeconds))) {
      ++tick;
      sendToAll(commandPacket(danmuMessage(kTexts[tick % 7], kNames[tick % 4], 1000 + tick % 4)));
      if (tick % 5 == 0)
        sendToAll(commandPacket(sampleCommands()[1]));
      if (tick % 3 == 0)
        sendToAll(viewerCountPacket(int32_t(100 + tick * 7 % 900)));
    }
  });
}

void CommentServer::stopTicker() {
  // The thread is moved out under tickerMutex_, so when stops overlap only one caller gets a
  // joinable thread. The join itself happens outside the lock.
  std::thread ticker;
  {
    std::lock_guard lock(tickerMutex_);
    ticker.swap(ticker_);
  }
  tickerStop_.raise();
  if (ticker.joinable())
    ticker.join();
}

void CommentServer::setScript(std::vector<std::string> packets) {
  std::vector<ScriptPacket> script;
  for (auto& packet : packets)
    script.push_back({std::move(packet), {}});
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

void CommentServer::handle(Session& session, std::string_view bytes) {
  session.buffer.append(bytes);
  std::vector<ClientEvent> found = parseClient(session.buffer);
  std::vector<ScriptPacket> script;
  CommentFilter hides;
  JoinCommands joinCommands;
  {
    std::lock_guard lock(mutex_);
    // Events are recorded even while silent, so the counts reflect what clients sent and not what
    // was answered.
    for (const auto& event : found)
      events_.push_back(event);
    // Copies are taken under the lock, so the filter and join callbacks and the sends run without
    // mutex_, and a setter called meanwhile only affects later batches.
    script = script_;
    hides = hides_;
    joinCommands = joinCommands_;
  }
  bool silent = silent_.load();
  for (const auto& event : found) {
    if (silent)
      continue;
    if (event.kind == ClientEvent::Kind::Greeting) {
      // The room is stored before any reply, so a sendToRoom running at the same time already
      // reaches this connection.
      session.roomId = event.roomId;
      session.send(greetingReply());
      if (joinCommands)
        for (const auto& command : joinCommands(event.roomId))
          session.send(commandPacket(command));
      // An empty packet is replaced by the viewer count at send time, not at the time the script
      // was set.
      for (const auto& [packet, text] : script) {
        // Only comment packets (those with non-empty text) go to the filter; viewer counts and
        // other commands are always sent.
        if (!text.empty() && hides && hides(event.roomId, text))
          continue;
        session.send(packet.empty() ? viewerCountPacket(viewerCount_.load()) : packet);
      }
    } else if (event.kind == ClientEvent::Kind::KeepAlive) {
      session.send(viewerCountPacket(viewerCount_.load()));
    } else if (event.kind == ClientEvent::Kind::Malformed) {
      // A real server hangs up on a client it cannot understand.
      session.close();
    }
  }
}

// Filters the listener's session list down to connections that are still open; every send and
// openCount go through it.
std::vector<std::shared_ptr<TcpSession>> CommentServer::openSessions() const {
  std::vector<std::shared_ptr<TcpSession>> open;
  for (auto& session : tcp_.sessions()) {
    if (session->isOpen())
      open.push_back(session);
  }
  return open;
}

void CommentServer::sendToAll(const std::string& bytes) {
  for (auto& session : openSessions())
    session->send(bytes);
}

void CommentServer::sendToRoom(int64_t roomId, const std::string& bytes) {
  for (auto& session : openSessions()) {
    // Valid because the factory in the constructor only ever makes Session objects.
    if (static_cast<Session&>(*session).roomId.load() == roomId)
      session->send(bytes);
  }
}

void CommentServer::sendSplitToAll(const std::string& bytes, std::vector<size_t> offsets) {
  for (auto& session : openSessions())
    session->sendSplit(bytes, offsets);
}

void CommentServer::sendTogetherToAll(const std::vector<std::string>& packets) {
  for (auto& session : openSessions())
    session->sendTogether(packets);
}

void CommentServer::dropAll() {
  for (auto& session : openSessions())
    session->drop();
}

void CommentServer::closeAll() {
  for (auto& session : openSessions())
    session->close();
}

size_t CommentServer::openCount() const {
  return openSessions().size();
}

namespace {

size_t countKind(const std::vector<CommentServer::ClientEvent>& events,
                 CommentServer::ClientEvent::Kind kind) {
  size_t n = 0;
  for (const auto& event : events)
    n += event.kind == kind;
  return n;
}

}  // namespace

size_t CommentServer::greetingCount() const {
  std::lock_guard lock(mutex_);
  return countKind(events_, ClientEvent::Kind::Greeting);
}

size_t CommentServer::keepAliveCount() const {
  std::lock_guard lock(mutex_);
  return countKind(events_, ClientEvent::Kind::KeepAlive);
}

size_t CommentServer::malformedCount() const {
  std::lock_guard lock(mutex_);
  return countKind(events_, ClientEvent::Kind::Malformed);
}

std::vector<CommentServer::ClientEvent> CommentServer::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

// The raw bytes of each greeting, in the order they were parsed.
std::vector<std::string> CommentServer::greetings() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& event : events_) {
    if (event.kind == ClientEvent::Kind::Greeting)
      out.push_back(event.raw);
  }
  return out;
}

std::string CommentServer::danmuMessage(const std::string& text,
                                        const std::string& sender,
                                        int64_t senderId) {
  // Element 1 of "info" is the text, and element 2 starts with the sender id and name; the other
  // fields are fixed.
  nlohmann::json message = {{"cmd", "DANMU_MSG"},
                            {"info",
                             {{0, 1, 25, 16777215, 1767225600, -1, 0, "c0ffee", 0},
                              text,
                              {senderId, sender, 0, 0, 0, 10000, 1, ""},
                              {12, "medal", "anchor", 1000, 6809855},
                              {10, 0, 9868950, ">50000"}}}};
  return base::Json::dump(message);
}

std::vector<std::string> CommentServer::sampleCommands() {
  std::vector<std::string> out;
  out.push_back(danmuMessage("hello anchor", "viewer"));
  out.push_back(nlohmann::json{{"cmd", "SEND_GIFT"},
                               {"data",
                                {{"giftName", "flower"},
                                 {"num", 3},
                                 {"uname", "fan"},
                                 {"uid", 2002},
                                 {"giftId", 4},
                                 {"price", 400}}}}
                    .dump());
  out.push_back(nlohmann::json{{"cmd", "WELCOME"},
                               {"data", {{"uid", 3003}, {"uname", "lord"}, {"isadmin", 0}}}}
                    .dump());
  // These six commands each carry a "msg" naming the command, after the three fixed ones above;
  // the ticker relies on SEND_GIFT staying at index 1.
  for (const char* cmd : {"PREPARING", "END", "CLOSE", "BLOCK", "ROOM_LOCK", "CUT_OFF"}) {
    out.push_back(nlohmann::json{{"cmd", cmd}, {"msg", std::string("room command ") + cmd}}.dump());
  }
  return out;
}

}  // namespace sitesim
