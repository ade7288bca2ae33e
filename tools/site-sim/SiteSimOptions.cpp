/*
 * Parses the site-sim command line into SiteSimOptions, one flag at a time, and stops at the first
 * error with its reason. Every flag except --help takes the next argument as its value. Numbers go
 * through a strict strtod wrapper and the ingest URL through a syntax check. --giant-list and
 * --command values are handed to GiantLists::parse and RoomCommandSchedule::parse, and these
 * repeatable flags append in command-line order.
 */
#include "site-sim/SiteSimOptions.h"

#include <cmath>
#include <cstdlib>

#include "platform/net/RtmpAddress.h"

namespace sitesim {

namespace {

// strtod must consume the whole text and give a finite number. "8080" and "1e3" pass, while
// "8080x", "" and "nan" fail. strtod skips leading white space, so " 5" passes.
std::optional<double> number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || !end || *end != '\0' || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// A URL the app can publish to: a scheme it speaks, a host, and nothing a shell or a player
// would read as a second argument.
bool isIngestUrl(const std::string& url) {
  size_t hostStart = 0;
  if (url.starts_with("rtmp://"))
    hostStart = 7;
  else if (url.starts_with("rtmps://"))
    hostStart = 8;
  else
    return false;
  // Any byte at or below space, or from 0x7f up, rejects the URL, and that includes every byte of
  // a multi-byte UTF-8 character.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f)
      return false;
  return url.size() > hostStart && url[hostStart] != '/';
}

}  // namespace

const char* SiteSimOptions::usage() {
  return "usage: site-sim [--port N] [--state FOLDER] [--rtmp rtmp://HOST:PORT/APP]\n"
         "                [--crowd-rate EVENTS_A_SECOND] [--command NAME[:MESSAGE][@SECONDS]]...\n"
         "                [--giant-list LIST:ENTRIES]...\n"
         "  NAME is PREPARING, ROOM_LOCK or CUT_OFF (MESSAGE: the cut-off's reason); it is sent\n"
         "  SECONDS after the room goes live. While it runs on a terminal, the keys p, l and c\n"
         "  send PREPARING, ROOM_LOCK and CUT_OFF at once.\n"
         "  LIST is topics, rankings, medals, gifts, income or all: the room's replies then carry\n"
         "  that many entries in it.\n";
}

std::optional<SiteSimOptions> SiteSimOptions::parse(const std::vector<std::string>& args,
                                                    std::string* error) {
  // Every error path goes through here, and the reason is stored only when the caller passed
  // `error`.
  auto fail = [&](std::string why) -> std::optional<SiteSimOptions> {
    if (error)
      *error = std::move(why);
    return std::nullopt;
  };
  SiteSimOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // --help only sets the flag and parsing continues, so a later bad option still fails.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // Anything else, including a stray positional argument, is reported as an unknown option.
    const bool takesValue = arg == "--port" || arg == "-p" || arg == "--state" || arg == "--rtmp" ||
                            arg == "--crowd-rate" || arg == "--command" || arg == "--giant-list";
    if (!takesValue)
      return fail("unknown option \"" + arg + "\"");
    // A value-taking flag in last place fails instead of reading past the end. Otherwise the next
    // argument is taken as the value even if it starts with "--".
    if (i + 1 >= args.size())
      return fail(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--port" || arg == "-p") {
      const auto port = number(value);
      // Whole numbers from 0 to 65535 in any strtod form are accepted, so "8080.0" and "8e3" are
      // ports while "80.5" and "-1" are not.
      if (!port || *port < 0 || *port > 65535 || *port != std::floor(*port))
        return fail("bad port \"" + value + "\"");
      options.port = static_cast<uint16_t>(*port);
    } else if (arg == "--state") {
      if (value.empty())
        return fail("--state needs a folder");
      options.stateFolder = value;
    } else if (arg == "--rtmp") {
      if (!isIngestUrl(value))
        return fail("bad RTMP ingest \"" + net::maskedAddress(value, net::StreamKey::Shown) +
                    "\" (rtmp://HOST:PORT/APP)");
      std::string url = value;
      while (url.ends_with('/'))
        url.pop_back();
      options.rtmpIngest = url;
    } else if (arg == "--crowd-rate") {
      const auto rate = number(value);
      // The rate may be fractional; 0 is allowed and kMaxCrowdRate is the inclusive upper bound.
      if (!rate || *rate < 0 || *rate > kMaxCrowdRate)
        return fail("bad crowd rate \"" + value + "\" (events a second, 0 to 1000)");
      options.crowdRate = *rate;
    } else if (arg == "--giant-list") {
      std::string why;
      auto choice = GiantLists::parse(value, &why);
      if (!choice)
        return fail(why);
      options.giantLists.push_back(std::move(*choice));
    } else {
      // The only value-taking flag left here is --command.
      std::string why;
      auto command = RoomCommandSchedule::parse(value, &why);
      if (!command)
        return fail(why);
      options.commands.push_back(std::move(*command));
    }
  }
  return options;
}

}  // namespace sitesim
