#pragma once

#include <memory>
#include <optional>

#include "danmaku/ZunoLiveDanmakuViewDelegate.h"
#include "model/ZunoBaseModel.h"
#include "platform/gfx/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ZunoLiveDanmakuGift;
class ZunoLiveDanmakuMsg;
class ZunoLiveDanmakuWelcome;

// One row of the interaction list: a comment (badge strip, sender's name, text), a gift (giver,
// gift line, gift icon, count) or a welcome (membership badge, name with its title, entry
// phrase), composed into one multi-line label 16 points in from each side. It measures the
// height a row needs, and for a comment it turns a tap on the sender's name into
// addToBalckList() of its delegate. The page also uses it for the flowing line of an ignored
// gift and keeps one, never shown, to measure rows.
//
// Main thread only. Composing reads the shared badge renderer and the gift catalogue's image
// cache; it never waits for the network.
class ZunoLiveDanmakuView : public ui::View {
 public:
  static constexpr double kInset = 16;
  static constexpr double kFontSize = 12;

  explicit ZunoLiveDanmakuView(const gfx::Rect& frame = {});
  // Adds the tap recogniser (it needs the view's shared pointer).
  static std::shared_ptr<ZunoLiveDanmakuView> make(const gfx::Rect& frame);

  std::shared_ptr<ui::Label> danmakuLabel() const { return danmakuLabel_; }
  const std::shared_ptr<ZunoBaseModel>& danmaku() const { return danmaku_; }
  std::shared_ptr<ZunoLiveDanmakuViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ZunoLiveDanmakuViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // For a comment shown: the width of everything before ": " laid out on one line, and its size
  // wrapped at the label's width (what a tap on the name is tested against); zero otherwise.
  // Measured when asked, as only a tap needs them.
  double tapSizeX() const;
  gfx::Size blackListSize() const;

  // Whether the model is one a row shows: a comment, gift or welcome.
  static bool isRow(const ZunoBaseModel& danmaku);
  // Stores the model; a comment, gift or welcome is composed and the label placed at (16, 8)
  // with the measured height. `measured`, when given, is what sizeForRowWithDanmaku answered
  // for the same model in a view as wide as this one; the text is not measured again.
  void updateData(const std::shared_ptr<ZunoBaseModel>& danmaku,
                  std::optional<gfx::Size> measured = std::nullopt);
  // The measured height + 8 for a comment, gift or welcome; 0 for anything else.
  double heightForRowWithDanmaku(const std::shared_ptr<ZunoBaseModel>& danmaku);
  // The gift's line at (16, 0), for the flowing strip; the stored model stays as it was.
  void updateFlowingGiftData(const std::shared_ptr<ZunoLiveDanmakuGift>& gift);
  // Composes the text into the label and answers the size it needs (zero for another model).
  gfx::Size sizeForRowWithDanmaku(const ZunoBaseModel& danmaku);
  // The name colour of the welcome shown: annual, monthly, else black.
  gfx::Color vipColor() const;
  // A tap at `point` (row coordinates): on a comment's sender name it reports the comment.
  void clickAction(gfx::Point point);

  // The composed texts (for tests and measuring). W is the label width.
  static gfx::AttributedString commentText(const ZunoLiveDanmakuMsg& msg, size_t* prefixLength);
  static gfx::AttributedString giftText(const ZunoLiveDanmakuGift& gift);
  static gfx::AttributedString welcomeText(const ZunoLiveDanmakuWelcome& welcome);
  static gfx::Color welcomeNameColor(const ZunoLiveDanmakuWelcome& welcome);

 private:
  double labelWidth() const;
  gfx::Size fittingSize(const gfx::AttributedString& text) const;
  // The text of a comment, gift or welcome as the row shows it.
  static gfx::AttributedString rowText(const ZunoBaseModel& danmaku);
  // The comment's text before ": " (see commentText), or none for another model.
  std::optional<gfx::AttributedString> namePrefix() const;

  std::shared_ptr<ui::Label> danmakuLabel_;
  std::shared_ptr<ZunoBaseModel> danmaku_;
  std::weak_ptr<ZunoLiveDanmakuViewDelegate> delegate_;
};
