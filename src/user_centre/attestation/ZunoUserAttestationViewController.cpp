/*
 * Runs the real-name attestation form. viewDidLoad wires the observers and starts
 * checkAttestation, which fetches the account, requires a bound phone, then asks for the
 * attestation status. statusArrived shows a status page or an alert, or fetches the ID type list,
 * after which setupData builds dataArray_ sections and cellForRow renders each row by its type.
 * Text reaches attestation_ as editing ends, and photos are picked, uploaded and stored by image
 * id. verifyCommitCondition enables submit once every required value is set, and pressedFinish
 * sends attestation_ and leaves after kLeaveDelay.
 */
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

#include <fstream>

#include "model/ZunoAttestationCheck.h"
#include "model/ZunoServiceHosts.h"
#include "model/ZunoUploadImageModel.h"
#include "model/ZunoUserModel.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "service/ZunoUserAttestationApi.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoAlertView.h"
#include "user_centre/ZunoUserInfoKit.h"
#include "user_centre/attestation/ZunoUserAttestationBaseCell.h"
#include "user_centre/attestation/ZunoUserAttestationCardCell.h"
#include "user_centre/attestation/ZunoUserAttestationNormalCell.h"
#include "user_centre/attestation/ZunoUserAttestationVerifyCell.h"

namespace RowType = ZunoAttestationRowType;

namespace {
const gfx::Color kBlue = gfx::Color::rgb(13, 183, 246);
const gfx::Color kDisabledGrey = gfx::Color::rgb(210, 213, 217);
// Shown when a reply arrives but cannot be used, for example an unknown status or an empty ID type
// list.
constexpr const char* kDataError = "数据出错啦";

// The words for a check that failed (the account, its attestation status, the ID types), as the
// other user-centre pages word a failed request: a reply that came and cannot be read (no JSON,
// or more than a reply may hold) is the data error, not the network's.
std::string checkFailureText(const ZunoErrorPtr& error) {
  return error ? ZunoUserInfoKit::errorMessage(error) : kDataError;
}
}  // namespace

ZunoUserAttestationViewController::~ZunoUserAttestationViewController() = default;

std::shared_ptr<ZunoUserAttestationViewController> ZunoUserAttestationViewController::self() {
  // shared_from_this needs the controller to be owned by a shared_ptr already; every weak binding
  // in this file goes through here.
  return std::static_pointer_cast<ZunoUserAttestationViewController>(shared_from_this());
}

void ZunoUserAttestationViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  setup();
  checkAttestation();
  // A page shown modally gets its own back button that dismisses it; the button holds the page
  // only weakly.
  if (isPresent_) {
    auto back = ZunoUserInfoKit::barBackButton(base::bindWeak(
        self(), [](ZunoUserAttestationViewController& s) { s.dismissViewController(true); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
  }
}

void ZunoUserAttestationViewController::setup() {
  if (auto nav = navigationController())
    nav->navigationBar()->setTintColor(kBlue);
  view()->setBackgroundColor(gfx::Color::whiteColor());
  setTitle("申请认证");
  std::weak_ptr<ui::View> weakView = view();
  // The tap closes the keyboard and holds the view weakly, so the recognizer keeps nothing alive.
  // It is attached only while a field edits, so at other times taps reach the rows.
  tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weakView](ui::GestureRecognizer&) {
    if (auto v = weakView.lock())
      v->endEditing(true);
  });
  auto& center = base::NotificationCenter::defaultCenter();
  // Both observers take every text field's notifications (object nullptr); shownFormField later
  // keeps only the form's own fields. bindWeak turns a notification that arrives after the
  // controller is gone into a no-op.
  beginObserver_ = base::ObserverToken(
      center, center.addObserver(
                  this, ui::kTextFieldTextDidBeginEditingNotification, nullptr,
                  base::bindWeak(self(), &ZunoUserAttestationViewController::textBeganEditing)));
  endObserver_ = base::ObserverToken(
      center, center.addObserver(
                  this, ui::kTextFieldTextDidEndEditingNotification, nullptr,
                  base::bindWeak(self(), &ZunoUserAttestationViewController::textEndedEditing)));
}

// ---- The checks --------------------------------------------------------------------------

void ZunoUserAttestationViewController::checkAttestation() {
  BASE_DCHECK_MAIN_THREAD();
  // After the trip to the security page, this runs again from the foreground observer; dropping
  // the observer here makes that recheck happen once.
  if (isGotoSecurity_)
    foregroundObserver_.reset();
  // The checks dim the window and keep touches and keys from the page until the site answers: a
  // page left meanwhile would leave the HUD hanging over the one under it, as no answer then
  // reaches a page to take it away.
  ProgressHUD::show("加载中", false);
  std::weak_ptr<ZunoUserAttestationViewController> weak = self();
  ZunoUserAttestationApi::getUserInfoAction([weak](const std::shared_ptr<ZunoUserModel>& user,
                                                   const ZunoErrorPtr& error) {
    auto s = weak.lock();
    // A live page reports through showError, where a null user with no error gives kDataError. If
    // the page is gone, only a real error is shown.
    if (error || !user) {
      if (s)
        s->showError(error);
      else if (error)
        ProgressHUD::showError(checkFailureText(error));
      return;
    }
    if (!s)
      return;
    if (user->telephone.empty()) {
      // The alert's first button runs the option block and its second the cancel block, so
      // "取消" (first) leaves and "绑定手机" (second) goes to bind a phone.
      s->showTips(
          {"取消", "绑定手机"}, "实名认证\n\n需要先绑定手机哦！",
          base::bindWeak(weak,
                         [](ZunoUserAttestationViewController& c) {
                           c.addNotification();
                           c.openHtmlWithURL(
                               ZunoServiceHosts::url(ZunoSite::Passport, "mobile/security/index"));
                         }),
          base::bindWeak(weak, [](ZunoUserAttestationViewController& c) { c.pressedGoBack(); }),
          false);
      return;
    }
    // The phone is stored before the status check so the phone row shows it once the form is
    // built.
    s->attestation_.phoneNumber = user->telephone;
    ZunoUserAttestationApi::checkAttestationIdenStatusAction(
        [weak](const std::shared_ptr<ZunoAttestationCheck>& check, const ZunoErrorPtr& checkError) {
          auto c = weak.lock();
          if (checkError || !check) {
            // The error shows even if the page has gone, which also takes the spinner away.
            if (checkError)
              ProgressHUD::showError(checkFailureText(checkError));
            return;
          }
          if (c)
            c->statusArrived(check->status, check->remark);
        });
  });
}

// Statuses 0 and 1 put a status page over the view. Status 2 shows the remark, or a default text,
// and fetches the types after the tap. Status 3 fetches them at once with the HUD still up, and
// updateCardList ends it.
void ZunoUserAttestationViewController::statusArrived(int64_t status, const std::string& remark) {
  switch (status) {
    case 0:
    case 1:
      ProgressHUD::dismiss();
      showStatusPage(status);
      return;
    case 2:
      ProgressHUD::dismiss();
      showTips({"确定"}, remark.empty() ? "审核未通过" : remark,
               base::bindWeak(self(),
                              [](ZunoUserAttestationViewController& c) {
                                // The HUD was dismissed before the alert, so it is shown again for
                                // the list request.
                                ProgressHUD::show("加载中", false);
                                c.updateCardList();
                              }),
               nullptr, true);
      return;
    case 3:
      updateCardList();
      return;
    default:
      // A status this screen does not know: end the spinner rather than spin for ever.
      ProgressHUD::showError(kDataError);
      return;
  }
}

void ZunoUserAttestationViewController::showStatusPage(int64_t status) {
  // The status page covers the whole view and follows its size.
  auto page = ZunoAttestationStatusView::make(status);
  page->setFrame(view()->bounds());
  page->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(page);
  statusView_ = page;
}

// The types come as a dictionary keyed "0", "1", and so on. For example, {"0":"A","1":"B","3":"D"}
// has count 3: keys 0 and 1 are read, the missing 2 stops the loop, and the result is two names.
// Any value that is not a dictionary gives an empty list.
std::vector<std::string> ZunoUserAttestationViewController::cardNames(const SKVObject& data) {
  std::vector<std::string> names;
  if (!data.dictionaryValue())
    return names;
  size_t count = data.count();
  for (size_t i = 0; i < count; ++i) {
    SKVObject entry = data[std::to_string(i)];
    // The list is the contiguous run from "0": a gap ends it.
    if (entry.isNil())
      break;
    names.push_back(entry.stringValue());
  }
  return names;
}

void ZunoUserAttestationViewController::updateCardList() {
  std::weak_ptr<ZunoUserAttestationViewController> weak = self();
  ZunoUserAttestationApi::getAttestationIdenListAction(
      [weak](const SKVObject& data, const ZunoErrorPtr& error) {
        if (error) {
          ProgressHUD::showError(checkFailureText(error));
          return;
        }
        auto names = cardNames(data);
        // Without a single ID type the form could never be completed.
        if (names.empty()) {
          ProgressHUD::showError(kDataError);
          return;
        }
        ProgressHUD::dismiss();
        if (auto s = weak.lock()) {
          // The list is stored before the form is built, so the picker in didSelectRow offers
          // these names.
          s->attestation_.setCardList(std::move(names));
          s->setupData();
        }
      });
}

// ---- The form ------------------------------------------------------------------------------

void ZunoUserAttestationViewController::setupData() {
  buildRows();
  ensureTable();
  tableView_->reloadData();
}

// Builds four sections from attestation_ each time: name; phone and code; ID type and number;
// photos. Unset values become empty strings. The photo row carries the type text, but its cell
// renders by attestation_.cardType.
void ZunoUserAttestationViewController::buildRows() {
  const auto& a = attestation_;
  dataArray_.clear();
  dataArray_.push_back({ZunoUserAttestationModel("真实姓名", "未填写", a.realname.value_or(""),
                                                 RowType::kRealName)});
  dataArray_.push_back(
      {ZunoUserAttestationNormalModel("手机号", a.phoneNumber.value_or(""), RowType::kPhone),
       ZunoUserAttestationModel("验证码", "未填写", a.capture.value_or(""), RowType::kCapture)});
  dataArray_.push_back({ZunoUserAttestationNormalModel("证件类型", a.cardTypeString.value_or(""),
                                                       RowType::kCardType),
                        ZunoUserAttestationModel("证件号码", "未填写", a.cardNumber.value_or(""),
                                                 RowType::kCardNumber)});
  dataArray_.push_back(
      {ZunoUserAttestationNormalModel("", a.cardTypeString.value_or(""), RowType::kPhotos)});
}

void ZunoUserAttestationViewController::ensureTable() {
  // The table is made once; later setupData calls only rebuild the rows and reload.
  if (tableView_)
    return;
  auto bounds = view()->bounds();
  tableView_ = std::make_shared<ui::TableView>(
      gfx::Rect{0, 64, bounds.size.width, bounds.size.height - 64}, ui::TableViewStyle::Grouped);
  tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(gfx::Color::rgb(237, 237, 237));
  tableView_->setDataSource(self());
  tableView_->setTableDelegate(self());
  tableView_->setTableHeaderView(ui::View::make({0, 0, bounds.size.width, 0.1}));
  tableView_->setTableFooterView(tableFooterView());
  view()->addSubview(tableView_);
}

std::shared_ptr<ui::View> ZunoUserAttestationViewController::tableFooterView() {
  double w = ui::Screen::main().bounds().size.width;
  auto footer = ui::View::make({0, 0, w, 104});
  footer->setBackgroundColor(gfx::Color::clearColor());
  // The button is kept in footerButton_ so verifyCommitCondition can recolour and enable it later.
  footerButton_ = std::make_shared<ui::Button>(gfx::Rect{15, 30, w - 30, 44});
  footerButton_->setBorderColor(gfx::Color::clearColor());
  footerButton_->setBorderWidth(0);
  footerButton_->setCornerRadius(5);
  footerButton_->setClipsToBounds(true);
  footerButton_->setTitle("提交");
  footerButton_->setTitleColor(gfx::Color::whiteColor());
  footerButton_->addAction(
      base::bindWeak(self(), [](ZunoUserAttestationViewController& s, ui::Control&,
                                uint32_t) { s.pressedFinish(); }),
      ui::ControlEventTouchUpInside);
  footer->addSubview(footerButton_);
  // Runs once the button exists, so the new button starts disabled or enabled to match the form.
  verifyCommitCondition();
  return footer;
}

bool ZunoUserAttestationViewController::verifyCommitCondition() {
  const auto& a = attestation_;
  // Submit needs the code, the ID number, the real name and both photo ids; the phone and ID type
  // are not checked here. An id of 0 means that photo has not been uploaded.
  bool ok = !a.capture.value_or("").empty() && !a.cardNumber.value_or("").empty() &&
            !a.realname.value_or("").empty() && a.idenImg1ID != 0 && a.idenImg2ID != 0;
  if (footerButton_) {
    footerButton_->setBackgroundColor(ok ? kBlue : kDisabledGrey);
    footerButton_->setEnabled(ok);
  }
  return ok;
}

const ZunoUserAttestationViewController::Row* ZunoUserAttestationViewController::itemForIndexPath(
    ui::IndexPath indexPath) const {
  // Out-of-range sections or rows give null, which every caller treats as no row.
  if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= dataArray_.size())
    return nullptr;
  const auto& section = dataArray_[static_cast<size_t>(indexPath.section)];
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= section.size())
    return nullptr;
  return &section[static_cast<size_t>(indexPath.row)];
}

int64_t ZunoUserAttestationViewController::numberOfSections(ui::TableView&) {
  return static_cast<int64_t>(dataArray_.size());
}

int64_t ZunoUserAttestationViewController::numberOfRows(ui::TableView&, int64_t section) {
  if (section < 0 || static_cast<size_t>(section) >= dataArray_.size())
    return 0;
  return static_cast<int64_t>(dataArray_[static_cast<size_t>(section)].size());
}

namespace {
int64_t rowType(const ZunoUserAttestationViewController::Row& row) {
  // Both model types have a type field, so std::visit reads it whichever alternative the row
  // holds.
  return std::visit([](const auto& model) { return model.type; }, row);
}
}  // namespace

std::shared_ptr<ui::TableViewCell> ZunoUserAttestationViewController::cellForRow(
    ui::TableView& table,
    ui::IndexPath indexPath) {
  const Row* row = itemForIndexPath(indexPath);
  // An index without a row still gets an empty plain cell, because the table needs a cell.
  if (!row)
    return std::make_shared<ui::TableViewCell>();
  int64_t type = rowType(*row);
  // Uses a queued cell of the wanted class or makes one under the same identifier. A queued cell
  // of another class casts to null and also falls back to make.
  auto dequeue = [&table]<class Cell>(const char* identifier) {
    auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(identifier));
    return cell ? cell : Cell::make(identifier);
  };
  switch (type) {
    case RowType::kPlain:
    case RowType::kPhone:
    case RowType::kCardType: {
      auto cell =
          dequeue.operator()<ZunoUserAttestationNormalCell>("ZunoUserAttestationNormalCell");
      cell->renderCellWithModel(std::get<ZunoUserAttestationNormalModel>(*row));
      // Set both ways because a reused cell may come from the ID-type row; only that row shows the
      // arrow.
      cell->setAccessoryImageIsShow(type == RowType::kCardType);
      return cell;
    }
    case RowType::kRealName:
    case RowType::kCardNumber: {
      auto cell = dequeue.operator()<ZunoUserAttestationBaseCell>("ZunoUserAttestationBaseCell");
      // The tag records which value this field edits, so storeFieldText files the text correctly
      // after the cell is reused for another row.
      cell->contentTextField()->setTag(type);
      cell->contentTextField()->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self()));
      cell->renderCellWithModel(std::get<ZunoUserAttestationModel>(*row));
      return cell;
    }
    case RowType::kCapture: {
      auto cell =
          dequeue.operator()<ZunoUserAttestationVerifyCell>("ZunoUserAttestationVerifyCell");
      cell->contentTextField()->setTag(RowType::kCapture);
      cell->contentTextField()->setKeyboardType(ui::KeyboardType::NumberPad);
      cell->contentTextField()->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self()));
      cell->renderCellWithModel(
          std::get<ZunoUserAttestationModel>(*row),
          base::bindWeak(self(), [](ZunoUserAttestationViewController& s,
                                    const std::shared_ptr<ZunoCaptureButton>& button) {
            // The button is held weakly: if its cell goes away, the send still finishes but no
            // countdown starts.
            std::weak_ptr<ZunoCaptureButton> weakButton = button;
            s.sendCapture([weakButton](bool sent) {
              if (auto b = weakButton.lock(); b && sent)
                b->startRun();
            });
          }));
      return cell;
    }
    // Any other type, which here is the photo row, uses the photo cell and shows the chosen type
    // by its index.
    default: {
      auto cell = dequeue.operator()<ZunoUserAttestationCardCell>("ZunoUserAttestationCardCell");
      cell->renderWithCardTypeIndex(attestation_.cardType);
      cell->setSelectImageAction(
          base::bindWeak(self(), [](ZunoUserAttestationViewController& s,
                                    const std::shared_ptr<ui::Button>& button, int64_t tag) {
            // The tapped button and its tag are remembered so uploadPhoto can put the picture on
            // it and tell the first photo (tag 0) from the second.
            s.tempSelectedImageBtn_ = button;
            button->setTag(tag);
            s.showPhotoSourceSheet();
          }));
      return cell;
    }
  }
}

std::optional<double> ZunoUserAttestationViewController::heightForRow(ui::TableView&,
                                                                      ui::IndexPath indexPath) {
  const Row* row = itemForIndexPath(indexPath);
  // Only the photo row has its own height; every other row, and any missing row, is 44.
  if (row && rowType(*row) == RowType::kPhotos)
    return ZunoUserAttestationCardCell::cellHeight();
  return 44.0;
}

std::optional<double> ZunoUserAttestationViewController::heightForHeader(ui::TableView&, int64_t) {
  return 9.99;
}

std::optional<double> ZunoUserAttestationViewController::heightForFooter(ui::TableView&, int64_t) {
  return 0.01;
}

void ZunoUserAttestationViewController::didSelectRow(ui::TableView& table,
                                                     ui::IndexPath indexPath) {
  const Row* row = itemForIndexPath(indexPath);
  // Only the ID-type row reacts to a selection.
  if (!row || rowType(*row) != RowType::kCardType)
    return;
  view()->endEditing(true);
  view()->removeGestureRecognizer(tapGesture_.get());
  // The list was checked non-empty before the form was built, so the picker has rows.
  if (attestation_.cardList().empty())
    return;
  if (!pickerView_) {
    pickerView_ = ZunoPickerView::make(view()->bounds());
    view()->addSubview(pickerView_);
  }
  // The callback stores the chosen title and index and rebuilds the form, so the type row and the
  // photo cell show the new type.
  pickerView_->setDataArray(attestation_.cardList(),
                            base::bindWeak(self(), [](ZunoUserAttestationViewController& s,
                                                      const std::string& title, int64_t index) {
                              s.attestation_.cardTypeString = title;
                              s.attestation_.cardType = index;
                              s.setupData();
                            }));
  view()->bringSubviewToFront(pickerView_.get());
  pickerView_->show();
  pickerView_->setSelectRow(attestation_.cardType);
  // The number is cleared when the picker opens, before a choice is made, so submit is disabled
  // until a number is typed again.
  attestation_.cardNumber = "";
  verifyCommitCondition();
  (void)table;
}

void ZunoUserAttestationViewController::scrollViewWillBeginDragging(ui::ScrollView&) {
  view()->endEditing(true);
  view()->removeGestureRecognizer(tapGesture_.get());
}

std::shared_ptr<ui::TextField> ZunoUserAttestationViewController::shownFormField(
    const void* object) const {
  if (!tableView_)
    return nullptr;
  // Only the form's own fields count: the notification names its field by address.
  for (const auto& cell : tableView_->visibleCells()) {
    auto base = std::dynamic_pointer_cast<ZunoUserAttestationBaseCell>(cell);
    // The notification gives only an address, so a field counts only if a visible form cell owns
    // exactly that object.
    if (base && base->contentTextField().get() == object)
      return base->contentTextField();
  }
  return nullptr;
}

void ZunoUserAttestationViewController::textBeganEditing(const base::Notification& notification) {
  view()->addGestureRecognizer(tapGesture_);
  // The field is kept weakly so textEndedEditing can still find it after its cell scrolls out of
  // visibleCells.
  if (auto field = shownFormField(notification.object))
    editingField_ = field;
}

void ZunoUserAttestationViewController::textEndedEditing(const base::Notification& notification) {
  view()->removeGestureRecognizer(tapGesture_.get());
  std::shared_ptr<ui::TextField> field = shownFormField(notification.object);
  const bool shown = field != nullptr;
  // A field whose row a scroll takes off the table ends its editing as its cell leaves the
  // table: its text still belongs to the form, or the row would come back without it.
  if (auto editing = editingField_.lock();
      !field && editing && editing.get() == notification.object)
    field = editing;
  // The remembered field is forgotten only when it is the one whose editing ended.
  if (editingField_.lock() == field)
    editingField_.reset();
  if (!field)
    return;
  storeFieldText(*field);
  if (shown) {
    // A field still on screen reloads the table so every row shows the stored text.
    setupData();
  } else {
    // The table is laying its rows out as the cell leaves it: the rows take the text now, and
    // the row shows it when it is asked for again; nothing on screen has changed.
    buildRows();
  }
  // Runs after every edit, so the submit button always matches the current form.
  verifyCommitCondition();
}

void ZunoUserAttestationViewController::storeFieldText(const ui::TextField& field) {
  // The tag set in cellForRow chooses where the text goes; any other tag is ignored.
  switch (field.tag()) {
    case RowType::kCapture:
      attestation_.capture = field.text();
      break;
    case RowType::kCardNumber:
      attestation_.cardNumber = field.text();
      break;
    case RowType::kRealName:
      attestation_.realname = field.text();
      break;
    default:
      break;
  }
}

bool ZunoUserAttestationViewController::textFieldShouldReturn(ui::TextField& field) {
  storeFieldText(field);
  // Return stores the text and submits only when the form is complete; otherwise nothing else
  // happens.
  if (verifyCommitCondition())
    pressedFinish();
  return false;
}

// ---- SMS code --------------------------------------------------------------------------------

void ZunoUserAttestationViewController::sendCapture(std::function<void(bool sent)> block) {
  ProgressHUD::show("发送中", false);
  ZunoUserAttestationApi::getAttestationCaptureAction(
      [block = std::move(block)](bool ok, const ZunoErrorPtr& error) {
        if (error) {
          if (block)
            block(false);
          ProgressHUD::showError(error->showErrorDescription());
          return;
        }
        // The countdown starts only for a code that really went out.
        if (block)
          block(ok);
        if (ok)
          ProgressHUD::showSuccess("发送成功", true);
        else
          ProgressHUD::showError("发送失败", false);
      });
}

// ---- Photos ------------------------------------------------------------------------------------

void ZunoUserAttestationViewController::showPhotoSourceSheet() {
  // Both sources go through choosePhotoSource and hold the page weakly; Cancel needs no handler.
  auto sheet = ui::AlertController::make("", "", ui::AlertControllerStyle::ActionSheet);
  std::weak_ptr<ZunoUserAttestationViewController> weak = self();
  sheet->addAction(
      ui::AlertAction::make("相册", ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
        if (auto s = weak.lock())
          s->choosePhotoSource(ui::ImagePickerSourceType::PhotoLibrary);
      }));
  sheet->addAction(
      ui::AlertAction::make("相机", ui::AlertActionStyle::Default, [weak](ui::AlertAction&) {
        if (auto s = weak.lock())
          s->choosePhotoSource(ui::ImagePickerSourceType::Camera);
      }));
  sheet->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Cancel));
  presentViewController(sheet, true);
}

void ZunoUserAttestationViewController::choosePhotoSource(ui::ImagePickerSourceType source) {
  // A machine without a camera says so, rather than open the album in its place.
  if (source == ui::ImagePickerSourceType::Camera &&
      !ui::ImagePickerController::isSourceTypeAvailable(source)) {
    ProgressHUD::showError("没有可用的相机");
    return;
  }
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setDelegate(self());
  picker->setAllowsEditing(false);
  picker->setSourceType(source);
  // Remembers the source of the last picker opened.
  pickerSource_ = source;
  presentViewController(picker, true);
}

namespace {
// A camera picture is also kept in the picture folder, as the phone keeps it in the album.
void saveToPictureFolder(const gfx::Image& image) {
  auto folder = ui::ImagePickerController::libraryDirectory();
  // With an error_code, create_directories reports a failure in ec instead of throwing.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  auto stamp = static_cast<int64_t>(base::Clock::current().wallTime());
  auto path = folder / ("castnova-" + std::to_string(stamp) + ".jpg");
  // The kept copy is a JPEG at quality 0.9, named with the wall-clock time as a whole number.
  auto bytes = image.encodeJPEG(0.9);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

void ZunoUserAttestationViewController::didFinishPicking(ui::ImagePickerController& picker,
                                                         const ui::ImagePickerResult& result) {
  // The original image is used because editing is turned off in choosePhotoSource.
  gfx::ImagePtr image = result.originalImage;
  if (image && picker.sourceType() == ui::ImagePickerSourceType::Camera)
    saveToPictureFolder(*image);
  // The upload starts only after the picker has gone, so its HUD shows over this page.
  picker.dismissViewController(
      true, base::bindWeak(self(), [image](ZunoUserAttestationViewController& s) {
        if (image)
          s.uploadPhoto(image);
      }));
}

void ZunoUserAttestationViewController::didCancel(ui::ImagePickerController& picker) {
  picker.dismissViewController(true);
}

std::string ZunoUserAttestationViewController::photoJpeg(const gfx::Image& image) {
  return ZunoUserInfoKit::jpeg(image, 1.0);
}

void ZunoUserAttestationViewController::uploadPhoto(gfx::ImagePtr image) {
  // The photo goes out whole, whatever its size: the site judges it ("图片不能大于5M").
  std::string bytes = image ? photoJpeg(*image) : std::string();
  // An image that encodes to no bytes, or no image at all, fails here without a request.
  if (bytes.empty()) {
    ProgressHUD::showError("上传失败");
    return;
  }
  ProgressHUD::show("正在上传", false);
  std::weak_ptr<ZunoUserAttestationViewController> weak = self();
  ZunoUserAttestationApi::uploadAttestationIdenPhoto(
      bytes,
      [weak, image](const std::shared_ptr<ZunoUploadImageModel>& model, const ZunoErrorPtr& error) {
        if (error || !model) {
          if (error)
            ProgressHUD::showError(error->showErrorDescription());
          return;
        }
        ProgressHUD::dismiss();
        auto s = weak.lock();
        if (!s)
          return;
        auto button = s->tempSelectedImageBtn_.lock();
        // If the button is gone since the tap, tag 0 applies and the photo fills the first slot.
        int64_t tag = button ? button->tag() : 0;
        if (button)
          button->setImage(image);
        // Tag 0 is the first photo and any other tag the second.
        if (tag == 0) {
          s->attestation_.idenImg1 = image;
          s->attestation_.idenImg1ID = model->image_id;
        } else {
          s->attestation_.idenImg2 = image;
          s->attestation_.idenImg2ID = model->image_id;
        }
        s->verifyCommitCondition();
      });
}

// ---- Submit and leave ------------------------------------------------------------------------

bool ZunoUserAttestationViewController::holdsInput() const {
  // Typed text, a type other than index 0 or any picked photo counts as input, on top of what the
  // base class counts.
  const auto typed = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  const ZunoUserAttestation& form = attestation_;
  return ui::ViewController::holdsInput() || typed(form.realname) || typed(form.cardNumber) ||
         typed(form.capture) || form.cardType != 0 || form.idenImg1 || form.idenImg2;
}

void ZunoUserAttestationViewController::pressedFinish() {
  BASE_DCHECK_MAIN_THREAD();
  // The field being edited hands its text to the form first, and the form is checked again.
  if (submitting_)
    return;
  view()->endEditing(true);
  if (!verifyCommitCondition())
    return;
  submitting_ = true;
  ProgressHUD::show("提交审核中", false);
  std::weak_ptr<ZunoUserAttestationViewController> weak = self();
  ZunoUserAttestationApi::commitAttestationAppleIden(
      attestation_, [weak](bool ok, const ZunoErrorPtr& error) {
        if (error || !ok) {
          if (auto s = weak.lock())
            s->submitting_ = false;
          ProgressHUD::showError(error ? error->showErrorDescription() : "提交失败");
          return;
        }
        ProgressHUD::showSuccess("提交成功", false);
        // The delay leaves the success message on screen before the page goes; if the page is
        // already gone, nothing happens.
        base::DispatchQueue::main()->after(kLeaveDelay, [weak] {
          if (auto s = weak.lock())
            s->pressedGoBack();
        });
      });
}

void ZunoUserAttestationViewController::pressedGoBack() {
  view()->endEditing(true);
  auto nav = navigationController();
  // A page with no navigation controller, or at its root, closes by dismissal; otherwise it is
  // popped.
  if (!nav || nav->viewControllers().size() < 2) {
    if (nav)
      nav->dismissViewController(true);
    else
      dismissViewController(true);
  } else {
    nav->popViewController(true);
  }
}

// ---- Alerts, browser, errors ---------------------------------------------------------------

void ZunoUserAttestationViewController::showTips(std::vector<std::string> titles,
                                                 std::string message,
                                                 std::function<void()> cancel,
                                                 std::function<void()> option,
                                                 bool checkStatus) {
  // The HUD goes first so it does not stay above the alert.
  ProgressHUD::dismissWithoutAnimation();
  if (checkStatus)
    message += "\n审核失败，请重新认证审核";
  if (auto key = ui::Application::shared().keyWindow()) {
    auto subviews = key->subviews();
    // Every key-window subview tagged 1 is removed first; the list is a copy, so removing views
    // does not disturb the loop.
    for (const auto& subview : subviews)
      if (subview->tag() == 1)
        subview->removeFromSuperview();
  }
  auto alert = ZunoAlertView::make(std::move(titles), std::move(message), 1);
  if (!alert)
    return;
  // Both blocks ignore the button index, and an empty function does nothing.
  alert->setAlertCancelBlock([cancel = std::move(cancel)](int64_t) {
    if (cancel)
      cancel();
  });
  alert->setAlertOptionBlock([option = std::move(option)](int64_t) {
    if (option)
      option();
  });
  alert->showInView();
}

void ZunoUserAttestationViewController::addNotification() {
  // The flag makes the next checkAttestation drop this observer, so returning to the app rechecks
  // only once.
  isGotoSecurity_ = true;
  auto& center = base::NotificationCenter::defaultCenter();
  foregroundObserver_ = base::ObserverToken(
      center, center.addObserver(
                  this, ui::kApplicationWillEnterForegroundNotification, nullptr,
                  base::bindWeak(self(), [](ZunoUserAttestationViewController& s,
                                            const base::Notification&) { s.checkAttestation(); })));
}

void ZunoUserAttestationViewController::openHtmlWithURL(const std::string& url) {
  ZunoUserInfoKit::openLink(url, "打开链接失败", false);
}

void ZunoUserAttestationViewController::showError(const ZunoErrorPtr& error) {
  ProgressHUD::showError(checkFailureText(error));
}
