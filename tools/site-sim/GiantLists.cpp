/*
 * Turns a "LIST:ENTRIES" spec into a Choice, then scripts canned JSON replies whose lists hold
 * that many generated entries. parse() checks the list name against a fixed set, and checks that
 * the count is digits within kMaxEntries. install() builds a reply for each list the choice
 * selects, or for every list under "all". Each reply is wrapped by JsonEnvelope::ok and scripted
 * on the HttpServer for its method and path. Every entry is made from its index, so entry i
 * carries i in its names or ids.
 */
#include "site-sim/GiantLists.h"

#include <climits>
#include <functional>

#include <nlohmann/json.hpp>

#include "site-sim/JsonEnvelope.h"

namespace sitesim {

namespace {

using json = nlohmann::ordered_json;

// Calls `entry` with 0 through entries-1 and collects the results in that order; zero entries give
// an empty JSON array rather than null.
json listOf(size_t entries, const std::function<json(size_t)>& entry) {
  json list = json::array();
  for (size_t i = 0; i < entries; ++i)
    list.push_back(entry(i));
  return list;
}

// True for the list's own name and for "all", so that one choice can select every list at once.
bool chosen(const std::string& list, const char* name) {
  return list == "all" || list == name;
}

}  // namespace

std::optional<GiantLists::Choice> GiantLists::parse(const std::string& spec, std::string* error) {
  // Writes the reason only when the caller passed somewhere to put it, and always yields no
  // choice.
  auto fail = [&](std::string why) -> std::optional<Choice> {
    if (error)
      *error = std::move(why);
    return std::nullopt;
  };
  // Only the first colon splits the spec: "topics:1:2" leaves "1:2" as the count, which the digit
  // check then refuses.
  const size_t colon = spec.find(':');
  if (colon == std::string::npos)
    return fail("bad giant list \"" + spec + "\" (LIST:ENTRIES)");
  Choice choice;
  choice.list = spec.substr(0, colon);
  const std::string count = spec.substr(colon + 1);
  const bool known = choice.list == "all" || choice.list == "topics" || choice.list == "rankings" ||
                     choice.list == "medals" || choice.list == "gifts" || choice.list == "income";
  if (!known)
    return fail("unknown list \"" + choice.list +
                "\" (topics, rankings, medals, gifts, income or all)");
  // Seven digits at most keeps the number below 10,000,000, so stoul can neither throw nor
  // overflow; the tighter kMaxEntries limit is applied just after. An empty count such as
  // "topics:" is refused here.
  if (count.empty() || count.size() > 7 ||
      count.find_first_not_of("0123456789") != std::string::npos)
    return fail("bad entry count \"" + count + "\"");
  choice.entries = std::stoul(count);
  if (choice.entries > kMaxEntries)
    return fail("at most " + std::to_string(kMaxEntries) + " entries");
  return choice;
}

void GiantLists::install(HttpServer& http, const Choice& choice) {
  const size_t n = choice.entries;
  // Captures `http` by reference; the lambda is only called within install, so the reference never
  // outlives the call.
  auto script = [&http](const char* method, const char* path, const json& data) {
    http.script(method, path, JsonEnvelope::ok(data).reply(), INT_MAX);
  };
  if (chosen(choice.list, "topics"))
    script("POST", "/live/Assistant/TopicList",
           listOf(n, [](size_t i) { return json("话题" + std::to_string(i)); }));
  // Rankings scripts two endpoints with n entries each, so "rankings:1000000" builds two million
  // entries in memory.
  if (chosen(choice.list, "rankings")) {
    script("GET", "/live/AppRoom/getGiftTop",
           {{"unlogin", 0},
            {"rank", 0},
            {"coin", 0},
            {"list", listOf(n, [](size_t i) {
               return json{{"uid", i}, {"uname", "观众" + std::to_string(i)}, {"coin", 1}};
             })}});
    // Built once and copied by value into both image fields of every opTop entry.
    json coin = {{"src", "http://127.0.0.1/coin/1.png"}, {"height", 20}, {"width", 20}};
    script("GET", "/live/AppRoom/opTop",
           {{"unlogin", 0}, {"rank", 0}, {"score", 0}, {"list", listOf(n, [&coin](size_t i) {
                                                          return json{
                                                              {"uname", "观众" + std::to_string(i)},
                                                              {"score", 1},
                                                              {"coin_url", coin},
                                                              {"coin1_url", coin}};
                                                        })}});
  }
  if (chosen(choice.list, "medals"))
    script("GET", "/live/AppRoom/medalRankList",
           {{"status", 1},
            {"unlogin", 0},
            {"rank", 0},
            {"medal_name", "演示"},
            {"list", listOf(n, [](size_t i) {
               return json{{"medal_name", "演示"},
                           {"level", 1},
                           {"uname", "粉丝" + std::to_string(i)},
                           {"color", 0x61c05a}};
             })}});
  if (chosen(choice.list, "gifts"))
    script("GET", "/live/mhand/Assistant/getRoomGift",
           {{"roomgifts", listOf(n, [](size_t i) {
               return json{{"id", 1000 + i},
                           {"name", "礼物" + std::to_string(i)},
                           {"gif_url", "http://127.0.0.1/gift/" + std::to_string(i) + ".gif"}};
             })}});
  // Income carries two lists of n entries each: the records and the months.
  if (chosen(choice.list, "income"))
    script(
        "POST", "/live/mhand/Assistant/incomeList",
        {{"hamsters", listOf(n,
                             [](size_t i) {
                               return json{{"md", "12-01"}, {"desc", "收到 x" + std::to_string(i)}};
                             })},
         {"months", listOf(n, [](size_t i) {
            // Month numbers cycle through 1 to 12 via i % 12 + 1, e.g. i = 13 gives 2. They are
            // not zero-padded, so the second field's length differs between months 1 to 9 and
            // months 10 to 12.
            return json{{"m", std::to_string(i % 12 + 1) + "月"},
                        {"Ym", "2026" + std::to_string(i % 12 + 1)}};
          })}});
}

}  // namespace sitesim
