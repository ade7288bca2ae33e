/*
 * Maps a machine identifier to a shared, immutable model (display name and rank) through a table
 * built once on first use. It also finds this machine's identifier and system version.
 * modelWithName tries the identifier, then its part before the first comma, then makes a fresh
 * model; currentModel feeds it uname's machine field. The system version comes from VERSION_ID of
 * an os-release file, parsed by systemVersionFromOsRelease, else from the kernel release.
 */
#include "service/ZNDeviceModel.h"

#include <sys/utsname.h>

#include <map>
#include <sstream>
#include <string_view>

#include "platform/base/FileUtil.h"

namespace {

using Table = std::map<std::string, std::shared_ptr<const ZNDeviceModel>>;

const Table& table() {
  // Built once, on the first look-up; static initialisation makes concurrent first calls safe.
  static const Table* built = [] {
    // The table is allocated once and never deleted, so the reference table() returns stays valid
    // until the program exits.
    auto* t = new Table();
    // Each row becomes its own model whose platform is the key. A key given twice keeps the later
    // row, because operator[] replaces the earlier one.
    auto add = [t](int64_t rank, std::initializer_list<std::pair<const char*, const char*>> rows) {
      for (const auto& [key, name] : rows)
        (*t)[key] = std::make_shared<const ZNDeviceModel>(key, name, rank);
    };
    // Keys without a comma are family entries. Each is the fallback for unlisted members of its
    // family and carries its group's rank: "iPhone8,3" is not listed, so it resolves to "iPhone8"
    // with rank 70.
    add(100, {{"i386", "Simulator"}, {"x86_64", "Simulator 64"}});
    add(10, {{"iPhone1", "iPhone"}, {"iPhone1,1", "iPhone"}, {"iPhone1,2", "iPhone 3G"}});
    add(10, {{"iPhone2", "iPhone 3GS"}, {"iPhone2,1", "iPhone 3GS"}});
    add(20, {{"iPhone3", "iPhone 4"},
             {"iPhone3,1", "iPhone 4"},
             {"iPhone3,2", "iPhone 4"},
             {"iPhone3,3", "iPhone 4"}});
    add(30, {{"iPhone4", "iPhone 4s"}, {"iPhone4,1", "iPhone 4s"}});
    add(40, {{"iPhone5", "iPhone 5/5c"},
             {"iPhone5,1", "iPhone 5"},
             {"iPhone5,2", "iPhone 5"},
             {"iPhone5,3", "iPhone 5c"},
             {"iPhone5,4", "iPhone 5c"}});
    add(50, {{"iPhone6", "iPhone 5s"}, {"iPhone6,1", "iPhone 5s"}, {"iPhone6,2", "iPhone 5s"}});
    add(60, {{"iPhone7", "iPhone 6"}, {"iPhone7,1", "iPhone 6 Plus"}, {"iPhone7,2", "iPhone 6"}});
    add(70, {{"iPhone8", "iPhone 6s/6s Plus"},
             {"iPhone8,1", "iPhone 6s"},
             {"iPhone8,2", "iPhone 6s Plus"},
             {"iPhone8,4", "iPhone SE"}});
    add(10, {{"iPod1", "iPod Touch"},
             {"iPod1,1", "iPod Touch"},
             {"iPod2", "iPod Touch 2G"},
             {"iPod2,1", "iPod Touch 2G"},
             {"iPod3", "iPod Touch 3G"},
             {"iPod3,1", "iPod Touch 3G"}});
    add(20, {{"iPod4", "iPod Touch 4G"}, {"iPod4,1", "iPod Touch 4G"}});
    add(30, {{"iPod5", "iPod Touch 5G"}, {"iPod5,1", "iPod Touch 5G"}});
    add(55, {{"iPod7", "iPod Touch 6G"}, {"iPod7,1", "iPod Touch 6G"}});
    add(20, {{"iPad1", "iPad"}, {"iPad1,1", "iPad"}});
    add(30, {{"iPad2", "iPad 2/mini"},
             {"iPad2,1", "iPad 2"},
             {"iPad2,2", "iPad 2"},
             {"iPad2,3", "iPad 2"}});
    add(31, {{"iPad2,4", "iPad 2"},
             {"iPad2,5", "iPad mini"},
             {"iPad2,6", "iPad mini"},
             {"iPad2,7", "iPad mini"}});
    // There is no "iPad3" family key, so an unlisted "iPad3,7" falls through to a new rank-90
    // model. "iPad2,8" instead falls back to "iPad2" with rank 30, not the 31 of the "iPad2,4"
    // group.
    add(35, {{"iPad3,1", "iPad 3G"}, {"iPad3,2", "iPad 3G"}, {"iPad3,3", "iPad 3G"}});
    add(41, {{"iPad3,4", "iPad 4G"}, {"iPad3,5", "iPad 4G"}, {"iPad3,6", "iPad 4G"}});
    add(50, {{"iPad4", "iPad Air/Mini 2G/3G"},
             {"iPad4,1", "iPad Air"},
             {"iPad4,2", "iPad Air"},
             {"iPad4,3", "iPad Air"},
             {"iPad4,4", "iPad mini 2"},
             {"iPad4,5", "iPad mini 2"},
             {"iPad4,6", "iPad mini 2"},
             {"iPad4,7", "iPad mini 3"},
             {"iPad4,8", "iPad mini 3"},
             {"iPad4,9", "iPad mini 3"}});
    add(61, {{"iPad5", "iPad Air 2"}, {"iPad5,3", "iPad Air 2"}, {"iPad5,4", "iPad Air 2"}});
    add(71, {{"iPad6", "iPad Pro"},
             {"iPad6,3", "iPad Pro"},
             {"iPad6,4", "iPad Pro"},
             {"iPad6,7", "iPad Pro"},
             {"iPad6,8", "iPad Pro"}});
    return t;
  }();
  return *built;
}

// Strips leading and trailing whitespace; text of whitespace only gives "".
std::string trimmed(const std::string& text) {
  const char* space = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos)
    return {};
  const size_t last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

}  // namespace

ZNDeviceModel::ZNDeviceModel(std::string platform, std::string name, int64_t rank)
    : platform_(std::move(platform)), name_(std::move(name)), rank_(rank) {}

std::shared_ptr<const ZNDeviceModel> ZNDeviceModel::modelWithName(const std::string& identifier) {
  const Table& t = table();
  // An exact key wins over the family fallback. The identifier is looked up untrimmed here.
  if (auto found = t.find(identifier); found != t.end())
    return found->second;
  // Only the first comma splits, and the family part is trimmed: " iPhone8 ,1" becomes "iPhone8"
  // and matches with rank 70.
  const size_t comma = identifier.find(',');
  if (comma != std::string::npos) {
    if (auto found = t.find(trimmed(identifier.substr(0, comma))); found != t.end())
      return found->second;
  }
  // An unknown identifier makes a new model named after itself with rank 90; this includes the
  // empty one from a failed uname. The model is not added to the table, so each call returns a
  // distinct object.
  return std::make_shared<const ZNDeviceModel>(identifier, identifier, 90);
}

std::string ZNDeviceModel::currentModelName() {
  struct utsname info {};
  if (uname(&info) != 0)
    return {};
  return info.machine;
}

std::shared_ptr<const ZNDeviceModel> ZNDeviceModel::currentModel() {
  return modelWithName(currentModelName());
}

std::string ZNDeviceModel::systemVersionFromOsRelease(const std::string& osRelease) {
  constexpr std::string_view kKey = "VERSION_ID=";
  std::string found;
  std::istringstream lines(osRelease);
  for (std::string line; std::getline(lines, line);) {
    // The key must begin the line, so an indented or commented-out assignment is ignored.
    if (!line.starts_with(kKey))
      continue;
    // A shell assignment: the value bare, or in single quotes as it stands, or in double quotes
    // with \", \\, \$ and \` escaped.
    const std::string_view value = std::string_view(line).substr(kKey.size());
    std::string text;
    // A quote pair needs at least two characters, so a lone quote character is taken as a bare
    // value.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
      text = value.substr(1, value.size() - 2);
    } else if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      const std::string_view quoted = value.substr(1, value.size() - 2);
      // A backslash is dropped only before a double quote, backslash, dollar or backquote; any
      // other backslash stays. So VERSION_ID="1\"2\x" gives 1"2\x.
      for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size() &&
            std::string_view("\"\\$`").find(quoted[i + 1]) != std::string_view::npos)
          ++i;
        text += quoted[i];
      }
    } else {
      // Bare values are kept exactly as written, with no trimming and no escape handling.
      text = value;
    }
    found = text;  // the last assignment holds, as in a shell
  }
  return found;
}

std::string ZNDeviceModel::currentSystemVersion() {
  // The system's own file first, the vendor's copy where the system has none.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (auto text = base::FileUtil::readFile(path, nullptr, 64 * 1024)) {
      if (std::string version = systemVersionFromOsRelease(*text); !version.empty())
        return version;
      // A readable file without VERSION_ID ends the search. The second file is not tried, and the
      // kernel release answers instead.
      break;
    }
  }
  // Fallback: the kernel release from uname, or "" if uname fails.
  struct utsname info {};
  if (uname(&info) != 0)
    return {};
  return info.release;
}
