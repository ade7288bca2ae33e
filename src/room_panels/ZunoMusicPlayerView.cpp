/*
 * Runs the background-music panel: the song list, the empty-library hint and the control bar above
 * them. make reloads the shared player's library, becomes the player's delegate and copies each
 * song's title and length text. The list is copied once, so it stays fixed for the panel's life.
 * Control-bar taps, row selections and player callbacks all act on the shared player and then call
 * reloadDate. reloadDate marks the song at the player's current index and reloads the table.
 */
#include "room_panels/ZunoMusicPlayerView.h"

#include "model/ZunoLiveConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/SequenceChecker.h"
#include "platform/media/MusicLibrary.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "room_panels/ZunoMusicPlayerCell.h"
#include "uikit/ZunoFont.h"

std::shared_ptr<ZunoMusicPlayerView> ZunoMusicPlayerView::make(uint64_t direction) {
  auto panel = std::make_shared<ZunoMusicPlayerView>(direction);
  // buildViews runs only after the song list is filled, because it chooses between the table and
  // the hint from that list.
  panel->setUp();
  auto& player = ZunoMusicPlayer::sharedMusicManager();
  player.initMusicPlayer();
  player.setDelegate(std::weak_ptr<ZunoMusicPlayerDelegate>(panel));
  for (const auto& song : player.musicArray()) {
    ZunoMusicModel model;
    model.musicName = song.title;
    model.musicLength = ZunoMusicModel::lengthText(song.playbackDuration);
    panel->musicArray_.push_back(std::move(model));
  }
  panel->buildViews();
  return panel;
}

ZunoMusicPlayerView::ZunoMusicPlayerView(uint64_t direction)
    : ZunoLiveDockedPanel(direction, kLandscapeWidth) {}

std::string ZunoMusicPlayerView::emptyLibraryText() {
  return "放进 " + media::MusicLibrary::libraryDirectory().string() +
         " 的本地音乐\n才能加入歌单呢╮(╯3╰)╭ ";
}

void ZunoMusicPlayerView::buildViews() {
  auto content = contentView();
  content->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.8));
  controlView_ = ZunoMusicControlView::make();
  // The panel owns the bar, so the bar gets a weak back reference and no ownership cycle forms.
  controlView_->setDelegate(std::weak_ptr<MusicControlViewDelegate>(
      std::static_pointer_cast<ZunoMusicPlayerView>(shared_from_this())));
  content->addSubview(controlView_);
  devideView_ = ui::View::make();
  devideView_->setBackgroundColor(gfx::Color::whiteColor().withAlpha(0.25));
  content->addSubview(devideView_);
  // With no songs the table is never created: tableView_ stays null and the data-source methods
  // are never asked.
  if (musicArray_.empty()) {
    emptyLabel_ = ZunoLiveRoomKit::label(ZunoFont::fontWithSize(15), gfx::Color::whiteColor(),
                                         gfx::TextAlignment::Center);
    emptyLabel_->setNumberOfLines(2);
    emptyLabel_->setText(emptyLibraryText());
    content->addSubview(emptyLabel_);
    return;
  }
  auto self = std::static_pointer_cast<ZunoMusicPlayerView>(shared_from_this());
  tableView_ = std::make_shared<ui::TableView>(gfx::Rect{}, ui::TableViewStyle::Plain);
  tableView_->setBackgroundColor(gfx::Color::clearColor());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setRowHeight(kRowHeight);
  // The factory makes the table's cells ZunoMusicPlayerCell, so cellForRow can downcast what it
  // dequeues.
  tableView_->registerCell(
      ZunoMusicPlayerCell::kReuseIdentifier,
      [](const std::string& identifier) { return ZunoMusicPlayerCell::make(identifier); });
  tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
  tableView_->setTableDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
  content->addSubview(tableView_);
}

void ZunoMusicPlayerView::layoutSubviews() {
  ZunoLiveDockedPanel::layoutSubviews();
  auto content = contentView();
  // Layout can run before the docked panel has a content view; nothing is placed until then.
  if (!content)
    return;
  const auto size = content->bounds().size;
  controlView_->setFrame({0, 0, size.width, kControlHeight});
  // In portrait the divider is inset 15 pt on each side; in landscape it spans the full width.
  if (ZunoLiveConfig::sharedConfig().isLiveVertical())
    devideView_->setFrame({15, kControlHeight, std::max(0.0, size.width - 30), 0.5});
  else
    devideView_->setFrame({0, kControlHeight, size.width, 0.5});
  // The list starts under the 0.5 pt divider. In a 260 pt panel it gets 260 − 69.5 − 0.5 = 190 pt,
  // about four 44 pt rows. The height never goes below zero.
  const gfx::Rect list{0, kControlHeight + 0.5, size.width,
                       std::max(0.0, size.height - kControlHeight - 0.5)};
  if (tableView_)
    tableView_->setFrame(list);
  if (emptyLabel_)
    emptyLabel_->setFrame(list);
}

void ZunoMusicPlayerView::showInView() {
  BASE_DCHECK_MAIN_THREAD();
  ZunoLiveDockedPanel::showInView();
  // Runs on every show, so the bar is enabled exactly when the copied list has songs.
  controlView_->setDisabled(musicArray_.empty());
}

void ZunoMusicPlayerView::reloadDate() {
  BASE_DCHECK_MAIN_THREAD();
  // Each row is compared with the player's index. An index that matches no row, negative or past
  // the end, leaves every row unmarked.
  const int64_t current = ZunoMusicPlayer::sharedMusicManager().current();
  for (size_t i = 0; i < musicArray_.size(); ++i)
    musicArray_[i].isPlaying = static_cast<int64_t>(i) == current;
  if (tableView_)
    tableView_->reloadData();
}

void ZunoMusicPlayerView::removeNoticfiation() {
  // The panel observes nothing of its own; what remains is to stop hearing the player.
  auto& player = ZunoMusicPlayer::sharedMusicManager();
  // Clears the player's delegate only while it is still this panel, so a newer panel that took
  // over stays attached.
  if (player.delegate().get() == static_cast<ZunoMusicPlayerDelegate*>(this))
    player.setDelegate({});
}

void ZunoMusicPlayerView::outsideTouched() {
  if (auto delegate = delegate_.lock())
    delegate->musicPlayerViewDismiss();
}

void ZunoMusicPlayerView::didPlayNextItem() {
  ZunoMusicPlayer::sharedMusicManager().playNextItem();
  reloadDate();
}

void ZunoMusicPlayerView::didPlayLastItem() {
  ZunoMusicPlayer::sharedMusicManager().playLastItem();
  reloadDate();
}

void ZunoMusicPlayerView::musicPlayerPlayOrSyop() {
  auto& player = ZunoMusicPlayer::sharedMusicManager();
  // Pausing clears the stop picture here. Starting leaves it to musicDidBeginPlaying, which
  // selects the button once playback has actually begun.
  if (player.isPlaying()) {
    player.pause();
    controlView_->playBtn()->setSelected(false);
  } else {
    player.play();
  }
}

void ZunoMusicPlayerView::musicDidPlayToEnd() {
  reloadDate();
}

void ZunoMusicPlayerView::musicDidBeginPlaying() {
  reloadDate();
  // This is the only place that selects the play button.
  controlView_->playBtn()->setSelected(true);
}

int64_t ZunoMusicPlayerView::numberOfRows(ui::TableView&, int64_t) {
  return static_cast<int64_t>(musicArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZunoMusicPlayerView::cellForRow(ui::TableView& table,
                                                                   ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<ZunoMusicPlayerCell>(
      table.dequeueReusableCell(ZunoMusicPlayerCell::kReuseIdentifier, indexPath));
  // A negative row turns into a huge unsigned value and fails the bound check below.
  const auto row = static_cast<size_t>(indexPath.row);
  // If the dequeued cell is not a song cell or the row is past the list, a plain empty cell is
  // returned instead.
  if (!cell || row >= musicArray_.size())
    return std::make_shared<ui::TableViewCell>();
  cell->titleLabel()->setText(musicArray_[row].musicName);
  cell->durationLabel()->setText(musicArray_[row].musicLength);
  cell->setIsPlaying(musicArray_[row].isPlaying);
  return cell;
}

void ZunoMusicPlayerView::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  table.deselectRow(indexPath, true);
  // The row index is passed as the player's song index. This holds because the list was copied in
  // the player's own order.
  ZunoMusicPlayer::sharedMusicManager().changeMusicCollection(indexPath.row);
  reloadDate();
}
