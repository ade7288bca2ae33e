#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/ZunoMusicModel.h"
#include "music/ZunoMusicPlayerDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "room_panels/ZunoLiveDockedPanel.h"
#include "room_panels/ZunoMusicControlView.h"

// What the room hears from its music panel.
class ZunoMusicPlayerViewDelegate {
 public:
  virtual ~ZunoMusicPlayerViewDelegate() = default;
  // A tap or swipe on the panel's clear part: the room closes the panel.
  virtual void musicPlayerViewDismiss() {}
};

// The background-music panel: the songs of the music library with their durations, the current
// song marked, and the control bar over them; docked at the bottom (direction 0, 260 pt) or at the
// right (direction 1, 220 pt). Made once per broadcast: it reloads the shared player's library,
// becomes the player's delegate (held weakly by the player) and keeps its song list for its life.
// With no songs a hint says where to put music and the control bar is disabled. Closing the
// panel leaves the music playing. Main thread only.
class ZunoMusicPlayerView : public ZunoLiveDockedPanel,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public MusicControlViewDelegate,
                            public ZunoMusicPlayerDelegate {
 public:
  static constexpr double kLandscapeWidth = 220;
  static constexpr double kControlHeight = 69.5;
  static constexpr double kRowHeight = 44;

  static std::shared_ptr<ZunoMusicPlayerView> make(uint64_t direction);
  explicit ZunoMusicPlayerView(uint64_t direction);
  std::string className() const override { return "ZunoMusicPlayerView"; }

  // The hint shown instead of an empty list; it names the music folder.
  static std::string emptyLibraryText();

  // Slides in and enables the control bar exactly when there are songs.
  void showInView();
  // Marks the player's current song and reloads the list.
  void reloadDate();
  void removeNoticfiation();

  void setDelegate(std::weak_ptr<ZunoMusicPlayerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::vector<ZunoMusicModel>& musicArray() const { return musicArray_; }
  const std::shared_ptr<ZunoMusicControlView>& controlView() const { return controlView_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }
  std::shared_ptr<ui::Label> emptyLabel() const { return emptyLabel_; }

  // MusicControlViewDelegate
  void didPlayNextItem() override;
  void didPlayLastItem() override;
  void musicPlayerPlayOrSyop() override;
  // ZunoMusicPlayerDelegate
  void musicDidPlayToEnd() override;
  void musicDidBeginPlaying() override;
  // ui::TableViewDataSource / ui::TableViewDelegate
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

  void layoutSubviews() override;

 protected:
  void outsideTouched() override;

 private:
  void buildViews();

  std::vector<ZunoMusicModel> musicArray_;
  std::shared_ptr<ZunoMusicControlView> controlView_;
  std::shared_ptr<ui::View> devideView_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::Label> emptyLabel_;
  std::weak_ptr<ZunoMusicPlayerViewDelegate> delegate_;
};
