#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sitesim {

class CommentServer;

// The commands by which the site ends a broadcast from its side ("PREPARING", "ROOM_LOCK",
// "CUT_OFF" with its reason), sent to every client of the given comment servers: each scheduled
// one once per broadcast, a set number of seconds after the room went live, and any of them at
// once on demand (a key press on the simulator's terminal).
//
// A command is written NAME[:message][@seconds], e.g. "CUT_OFF:内容违规@30"; the message is the
// command's "msg" (for "CUT_OFF" the reason the anchor is shown). Without "@seconds" a command
// is only sent on demand.
//
// tick() reads base::Clock, so tests move it with the manual clock. Not thread-safe: one
// thread ticks and sends.
class RoomCommandSchedule {
 public:
  enum class Kind { Preparing, RoomLock, CutOff };
  struct Command {
    Kind kind = Kind::CutOff;
    std::string message;
    std::optional<double> afterSeconds;  // after the room went live; none: only on demand
  };

  // The command a text names, or none with the reason in `*error`.
  static std::optional<Command> parse(std::string_view text, std::string* error);
  // "PREPARING", "ROOM_LOCK", "CUT_OFF".
  static const char* name(Kind kind);
  // The kind a key on the simulator's terminal sends: p, l, c (either case).
  static std::optional<Kind> kindForKey(char key);
  // A command of this kind with the site's own message for it, sent on demand.
  static Command withDefaultMessage(Kind kind);
  // The JSON text that goes out: {"cmd":NAME,"msg":message}.
  static std::string json(const Command& command);

  RoomCommandSchedule(std::vector<CommentServer*> servers, std::vector<Command> commands);

  // Called often with whether a room is live: a broadcast's clock starts when one goes live,
  // and each scheduled command falls due once per broadcast. Answers what went out.
  std::vector<Command> tick(bool live);
  // Sends a command of this kind now, with the message of the first command of that kind given
  // (or a default one). Answers it.
  Command sendNow(Kind kind);

 private:
  void send(const Command& command);

  std::vector<CommentServer*> servers_;
  std::vector<Command> commands_;
  std::vector<bool> sent_;
  std::optional<double> liveSince_;
};

}  // namespace sitesim
