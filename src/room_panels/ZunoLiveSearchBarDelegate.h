#pragma once

#include <string>

// What the input bar hands its room: a text that passed the bar's check, as typed.
class ZunoLiveSearchBarDelegate {
 public:
  virtual ~ZunoLiveSearchBarDelegate() = default;
  virtual void searchBarDidEndEdit(const std::string& /*text*/) {}
};
