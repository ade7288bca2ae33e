/*
 * Parses command texts and turns Commands into the JSON the comment servers send. It also keeps
 * the per-broadcast timing: tick() starts a clock on the first live tick and sends each timed
 * command once its seconds have passed. sendNow() sends a command at once without touching that
 * record. Sending builds the JSON once and hands a command packet of it to every client of each
 * server.
 */
#include "site-sim/RoomCommandSchedule.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "site-sim/CommentServer.h"

namespace sitesim {

namespace {

// The kinds parse() tries, matched against name().
constexpr RoomCommandSchedule::Kind kKinds[] = {RoomCommandSchedule::Kind::Preparing,
                                                RoomCommandSchedule::Kind::RoomLock,
                                                RoomCommandSchedule::Kind::CutOff};

// What the site says when a command names no message of its own.
const char* defaultMessage(RoomCommandSchedule::Kind kind) {
  switch (kind) {
    case RoomCommandSchedule::Kind::Preparing:
      return "直播间已关闭";
    case RoomCommandSchedule::Kind::RoomLock:
      return "直播间已被锁定";
    case RoomCommandSchedule::Kind::CutOff:
      return "直播内容违规";
  }
  return "";
}

}  // namespace

const char* RoomCommandSchedule::name(Kind kind) {
  switch (kind) {
    case Kind::Preparing:
      return "PREPARING";
    case Kind::RoomLock:
      return "ROOM_LOCK";
    case Kind::CutOff:
      return "CUT_OFF";
  }
  return "";
}

std::optional<RoomCommandSchedule::Command> RoomCommandSchedule::parse(std::string_view text,
                                                                       std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Command> {
    if (error)
      *error = std::move(why);
    return std::nullopt;
  };
  Command command;
  // The time is the last "@" followed by a number, so a message may hold "@" itself.
  const size_t at = text.rfind('@');
  // The last '@' is taken as the time, so a message holding '@' needs a trailing time:
  // "CUT_OFF:a@b" fails as a bad time, while "CUT_OFF:a@b@5" gives message "a@b" at 5 s.
  if (at != std::string_view::npos) {
    const std::string seconds(text.substr(at + 1));
    char* end = nullptr;
    const double value = std::strtod(seconds.c_str(), &end);
    // The whole rest must be a number from 0 to 86400, so "30s", "-1" or "inf" fail.
    if (seconds.empty() || !end || *end != '\0' || !std::isfinite(value) || value < 0 ||
        value > 86400)
      return fail("bad time \"" + seconds + "\" in \"" + std::string(text) +
                  "\" (seconds after going live, 0 to 86400)");
    command.afterSeconds = value;
    text = text.substr(0, at);
  }
  const size_t colon = text.find(':');
  // The name is upper-cased first, so "cut_off:x@30" gives CutOff, message "x", 30 s.
  std::string commandName(text.substr(0, colon));
  for (char& c : commandName)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool known = false;
  for (Kind kind : kKinds) {
    if (commandName == name(kind)) {
      command.kind = kind;
      known = true;
    }
  }
  if (!known)
    return fail("unknown command \"" + commandName + "\" (PREPARING, ROOM_LOCK or CUT_OFF)");
  // No colon takes the kind's default message. A colon with nothing after it ("CUT_OFF:") leaves
  // an empty message and fails. The message is not trimmed.
  command.message = colon == std::string_view::npos ? defaultMessage(command.kind)
                                                    : std::string(text.substr(colon + 1));
  if (command.message.empty())
    return fail("empty message in \"" + std::string(text) + "\"");
  return command;
}

std::optional<RoomCommandSchedule::Kind> RoomCommandSchedule::kindForKey(char key) {
  switch (std::tolower(static_cast<unsigned char>(key))) {
    case 'p':
      return Kind::Preparing;
    case 'l':
      return Kind::RoomLock;
    case 'c':
      return Kind::CutOff;
    default:
      return std::nullopt;
  }
}

RoomCommandSchedule::Command RoomCommandSchedule::withDefaultMessage(Kind kind) {
  return Command{kind, defaultMessage(kind), std::nullopt};
}

std::string RoomCommandSchedule::json(const Command& command) {
  return base::Json::dump(nlohmann::json{{"cmd", name(command.kind)}, {"msg", command.message}});
}

// sent_ gets one flag per command, in the same order.
RoomCommandSchedule::RoomCommandSchedule(std::vector<CommentServer*> servers,
                                         std::vector<Command> commands)
    : servers_(std::move(servers)), commands_(std::move(commands)), sent_(commands_.size()) {}

std::vector<RoomCommandSchedule::Command> RoomCommandSchedule::tick(bool live) {
  std::vector<Command> out;
  // A tick that is not live forgets the start, so the next live tick begins a new broadcast and
  // clears every sent flag.
  if (!live) {
    liveSince_.reset();
    return out;
  }
  const double now = base::Clock::current().monotonic();
  if (!liveSince_) {
    liveSince_ = now;
    sent_.assign(commands_.size(), false);
  }
  for (size_t i = 0; i < commands_.size(); ++i) {
    const Command& command = commands_[i];
    // Commands without a time are left to sendNow. A 30 s command in a broadcast that went live at
    // monotonic 100 goes out on the first tick at 130 or later, and not again until a not-live
    // tick.
    if (sent_[i] || !command.afterSeconds || now - *liveSince_ < *command.afterSeconds)
      continue;
    sent_[i] = true;
    send(command);
    out.push_back(command);
  }
  return out;
}

RoomCommandSchedule::Command RoomCommandSchedule::sendNow(Kind kind) {
  Command command = withDefaultMessage(kind);
  // Uses the first given command of this kind for its message only, ignoring its time. sent_ is
  // left alone, so a scheduled one still goes out when due.
  for (const Command& given : commands_) {
    if (given.kind == kind) {
      command.message = given.message;
      break;
    }
  }
  send(command);
  return command;
}

void RoomCommandSchedule::send(const Command& command) {
  const std::string text = json(command);
  for (CommentServer* server : servers_)
    server->sendToAll(server->commandPacket(text));
}

}  // namespace sitesim
