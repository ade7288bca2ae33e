/*
 * Shows the photo requirements for one ID type. make builds the view and runs setup, which adds an
 * icon, a grey title and a wrapping content label that starts on the first type's text.
 * setCaptureIndex swaps that text through requirementText and asks for a new layout, where
 * layoutSubviews measures the label at the new text's height. getViewHeight gives callers a fixed
 * height chosen only by screen width.
 */
#include "user_centre/attestation/ZunoUserAttestationRequireView.h"

#include <array>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

namespace {

// One text per ID type, in the order of the server's list; the size comes from kTypeCount, so this
// table and the header's count change together.
const std::array<const char*, ZunoUserAttestationRequireView::kTypeCount> kTexts = {
    "1.需上传本人露脸手持二代身份证照片＋身份证反面照片（不需手持）\n"
    "2.证件必须在有效期内，有效期需在一个月以上",
    "1.需上传本人露脸手持护照个人信息页（带有效盖章）照片＋签证信息页（不需手持）\n"
    "2.护照需在2007年1月1日后签发\n"
    "3.证件必须在有效期内，有效期需在一个月以上",
    "1.拍照要求同身份证\n"
    "2.暂不支持港澳同胞回乡证\n"
    "3.证件必须在有效期内，有效期需在一个月以上",
    "1.需上传本人露脸手持通行证个人信息页（带有效盖章）照片＋通行证封面照片\n"
    "2.若上传卡式通行证，拍照要求同身份证\n"
    "3.目前只支持台湾居民往来大陆通行证\n"
    "4.证件必须在有效期内，有效期需在一个月以上",
    "1.需上传本人露脸手持护照个人信息页（带有效盖章）照片＋身份证正面照片（不需手持）\n"
    "2.“证件号码”一栏必须填写身份证号码\n"
    "3.护照需在2007年1月1日后签发\n"
    "4.证件必须在有效期内，有效期需在一个月以上",
    "1.拍照要求同身份证示例\n"
    "2.证件必须在有效期内，有效期需在一个月以上",
};

const gfx::Color kGrey = gfx::Color::rgb(132, 140, 154);

}  // namespace

// setup must run before layoutSubviews or setCaptureIndex, as both use the labels it creates.
std::shared_ptr<ZunoUserAttestationRequireView> ZunoUserAttestationRequireView::make(
    const gfx::Rect& frame) {
  auto view = std::make_shared<ZunoUserAttestationRequireView>(frame);
  view->setup();
  return view;
}

ZunoUserAttestationRequireView::ZunoUserAttestationRequireView(const gfx::Rect& frame)
    : ui::View(frame) {}

void ZunoUserAttestationRequireView::setup() {
  iconImageView_ = std::make_shared<ui::ImageView>(gfx::Image::named("att_require"));
  addSubview(iconImageView_);
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setText("证件要求");
  titleLabel_->setFont(gfx::Font::systemFont(15));
  titleLabel_->setTextColor(kGrey);
  addSubview(titleLabel_);
  contentLabel_ = std::make_shared<ui::Label>();
  // Zero lines lets the label wrap over as many lines as the text needs, which the measured height
  // in layoutSubviews depends on.
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setFont(gfx::Font::systemFont(14));
  contentLabel_->setTextColor(kGrey);
  // Index 0's text shows until setCaptureIndex picks another type.
  contentLabel_->setText(kTexts[0]);
  addSubview(contentLabel_);
}

std::string ZunoUserAttestationRequireView::requirementText(int64_t index) {
  // Indexes such as -1 or 6 give an empty string, so the label blanks out instead of reading past
  // the table.
  if (index < 0 || static_cast<size_t>(index) >= kTexts.size())
    return {};
  return kTexts[static_cast<size_t>(index)];
}

void ZunoUserAttestationRequireView::setCaptureIndex(int64_t index) {
  contentLabel_->setText(requirementText(index));
  // The new text may have a different number of lines, so layout must measure it again.
  setNeedsLayout();
}

double ZunoUserAttestationRequireView::getViewHeight() {
  // For example, a 375-wide screen gives 180 and a 320-wide one gives 220.
  return ui::Screen::main().bounds().size.width >= 375 ? 180 : 220;
}

void ZunoUserAttestationRequireView::layoutSubviews() {
  ui::View::layoutSubviews();
  double w = bounds().size.width;
  iconImageView_->setFrame({25, 27, 20, 20});
  titleLabel_->setFrame({50, 27, w - 50, 20});
  // Left edge at the icon's right edge, centred in the view.
  double contentWidth = w - 2 * 45;
  // 1e6 leaves the height open so only the width limits the label; on a 375-wide view the text is
  // 285 wide.
  gfx::Size size = contentLabel_->sizeThatFits({contentWidth, 1e6});
  contentLabel_->setFrame({45, 67, contentWidth, size.height});
}
