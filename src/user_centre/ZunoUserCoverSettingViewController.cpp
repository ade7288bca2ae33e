/*
 * Runs the cover screen: on load it builds the slot table and fetches the slot list, and a slot
 * tap opens an action sheet whose choice either sets that slot's picture as the room cover or goes
 * through picker, cropper and upload. coverStateModel_ holds the slot chosen by the last tap and
 * is read later by the set-cover request, the upload action and the pic_id, so the sheet is only
 * meaningful after a slot tap. isUserSelectCamera_ records the picker's flow so a cancelled crop
 * can restart the camera. Network answers come back on the main thread; a successful set and every
 * upload outcome reload the slots through requestUserCoverInfo.
 */
#include "user_centre/ZunoUserCoverSettingViewController.h"

#include <algorithm>

#include "model/ZunoError.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/ImageContext.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MultipartForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoReplyReader.h"
#include "service/YrHTTPProtoZNAuthGet.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"
#include "user_centre/ZunoUserInfoKit.h"

namespace {

// A missing room id becomes "", which requestUserCoverInfo treats as nothing to load; the
// set-cover and upload requests send it as it is.
std::string liveRoomId() {
  return ZunoLiveConfig::sharedConfig().liveRoomId().value_or("");
}

// What the HUD says once an upload has ended: its success, or the words of its failure.
struct CoverUploadWords {
  bool uploaded = false;
  std::string text;
};

// Checks run in order: transport error or non-2xx status, then an unread reply, then a
// non-dictionary, then the code. A BodyRefused error is let past the first check so the reply
// check decides its words instead of "上传失败". Example: 200 with {"code":"0"} is uploaded;
// {"code":"3","msg":"x"} is a failure showing "x"; a dictionary with neither key is a failure with
// empty text.
CoverUploadWords coverUploadWords(const net::HttpResult& result,
                                  const std::optional<base::Value>& reply) {
  const bool refused = result.error && result.error->kind == net::HttpErrorKind::BodyRefused;
  if ((result.error && !refused) || result.status() < 200 || result.status() >= 300)
    return {false, "上传失败"};
  // A reply that came and cannot be believed (no JSON, more than a reply may hold once read, a
  // key given twice) is told as every other screen tells one: never as uploaded, nor with
  // words picked from it.
  if (!reply)
    return {false, ZunoError::kDataErrorText};
  if (!reply->isDictionary())
    return {false, "上传失败"};
  const base::Value* code = reply->find("code");
  const base::Value* msg = reply->find("msg");
  if (code && code->stringValue() == "0")
    return {true, "上传成功"};
  return {false, msg ? msg->stringValue() : std::string()};
}

}  // namespace

// Recovers a typed owning pointer, used for every delegate registration and every weakly bound
// callback below.
std::shared_ptr<ZunoUserCoverSettingViewController> ZunoUserCoverSettingViewController::self() {
  return std::static_pointer_cast<ZunoUserCoverSettingViewController>(shared_from_this());
}

void ZunoUserCoverSettingViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  setEdgesForExtendedLayout(0);
  setTitle("封面设置");
  view()->setBackgroundColor(gfx::Color::whiteColor());
  // The table fills the view and resizes with it; the controller keeps only a weak handle, so
  // every later use goes through tableView() and checks for null.
  auto table = ZunoUserCoverTableView::make();
  table->setCoverTableDelegate(self());
  table->setFrame(view()->bounds());
  table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(table);
  tableView_ = table;
  navigationItem().setLeftBarButtonItem(
      ui::BarButtonItem::withCustomView(ZunoUserInfoKit::barBackButton(
          base::bindWeak(self(), [](ZunoUserCoverSettingViewController& s) { s.backView(); }))));
  // Loading starts only once the table exists, because showSlots writes into it.
  requestUserCoverInfo();
}

void ZunoUserCoverSettingViewController::requestUserCoverInfo() {
  BASE_DCHECK_MAIN_THREAD();
  std::string room = liveRoomId();
  // With no room id no request is sent and the table keeps its built-in header and empty slots.
  if (room.empty())
    return;
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/assistant/getCover");
  options.params = {{"roomId", base::Value(room)}};
  options.resultKey = "data";
  // The reply's "data" object is mapped into a ZunoUserCoverListModel before the success block
  // sees it.
  options.resultClass = ZunoMappedClass::model<ZunoUserCoverListModel>();
  // The screen is held weakly (the request may drop its blocks off the main thread); a late
  // failure still tells the user.
  auto strip = base::bindWeak(self(), [](ZunoUserCoverSettingViewController& s) {
    if (auto table = s.tableView())
      table->updateToastStateMessasge("当前封面为你的直播关键帧");
  });
  ZunoNetAccessHelper::request(
      options,
      base::bindWeak(self(),
                     [](ZunoUserCoverSettingViewController& s, const ZunoResultPtr& result) {
                       // A success whose result holds no list model is dropped, leaving the slots
                       // as they were.
                       if (auto list = result ? result->modelAs<ZunoUserCoverListModel>() : nullptr)
                         s.showSlots(list);
                     }),
      [strip](const ZunoErrorPtr& error, const ZunoResultPtr&) mutable {
        strip();
        ProgressHUD::showError(ZunoUserInfoKit::errorMessage(error));
      });
}

// Status "1" means the room has its own cover: the header loads its link, and logo and banner are
// hidden. Any other value, including "" or text, which atoll reads as 0, shows the logo and the
// key-frame banner. The model is stored before the table check so later taps index the newest
// reply.
void ZunoUserCoverSettingViewController::showSlots(std::shared_ptr<ZunoUserCoverListModel> list) {
  coverListModel_ = list;
  auto table = tableView();
  if (!table)
    return;
  if (std::atoll(list->status.c_str()) == 1) {
    table->updateCoverImageWithLink(list->cover);
    table->showLogoView(false);
    table->hiddenToastState(true);
  } else {
    table->showLogoView(true);
    table->updateToastStateMessasge("当前封面为你的直播关键帧");
  }
  table->updateCoverTable(list->coverList);
}

void ZunoUserCoverSettingViewController::tableItemCoverOptionSelected(int64_t index) {
  BASE_DCHECK_MAIN_THREAD();
  // A slot the last reply did not list has no picture id to act on.
  if (!coverListModel_ || index < 0 ||
      static_cast<size_t>(index) >= coverListModel_->coverList.size() ||
      !coverListModel_->coverList[static_cast<size_t>(index)])
    return;
  coverStateModel_ = coverListModel_->coverList[static_cast<size_t>(index)];
  const gfx::Color text = gfx::Color::rgb(50, 51, 52);
  // Only an accepted slot ("1") that is not already the room cover can be set; for example an
  // under-review slot ("0") gets a grey, disabled first option.
  const bool canSet =
      std::atoll(coverStateModel_->status.c_str()) == 1 && !coverStateModel_->iscover;
  // The option order must match optionSheet's switch: 0 set as cover, 1 album, 2 camera; cancel is
  // passed separately.
  std::vector<ZunoActionSheetModel> options(3);
  options[0].optionTitle = "设为封面";
  options[0].optionColor = canSet ? text : gfx::Color::grayColor();
  options[0].isDisabled = !canSet;
  options[1].optionTitle = "从相册选取";
  options[1].optionColor = text;
  options[2].optionTitle = "相机拍摄";
  options[2].optionColor = text;
  ZunoActionSheetModel cancel;
  cancel.cancelTitle = "取消";
  cancel.cancelColor = gfx::Color::rgb(251, 0, 0);
  auto sheet = ZunoActionSheet::make(cancel, options);
  sheet->setDelegate(self());
  // Only a weak handle is kept, for actionSheet().
  sheet_ = sheet;
  sheet->showInView();
}

// Option 0 acts on the slot from the last tap; any index beyond 2 does nothing.
void ZunoUserCoverSettingViewController::optionSheet(ZunoActionSheet&, uint64_t index) {
  switch (index) {
    case 0:
      if (coverStateModel_)
        requestSetUserCover(coverStateModel_->coverId);
      break;
    case 1:
      chooseImageFormAlbum();
      break;
    case 2:
      chooseImageFromTakePhoto();
      break;
    default:
      break;
  }
}

// Success reloads the slots (while the screen exists) and then shows "设置成功"; a failure only shows
// the error and leaves the slots unreloaded.
void ZunoUserCoverSettingViewController::requestSetUserCover(const std::string& picId) {
  BASE_DCHECK_MAIN_THREAD();
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/assistant/changePic");
  options.params = {{"roomid", base::Value(liveRoomId())}, {"pic_id", base::Value(picId)}};
  auto reload = base::bindWeak(
      self(), [](ZunoUserCoverSettingViewController& s) { s.requestUserCoverInfo(); });
  ZunoNetAccessHelper::request(
      options,
      [reload](const ZunoResultPtr&) mutable {
        reload();
        ProgressHUD::showSuccess("设置成功");
      },
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        ProgressHUD::showError(ZunoUserInfoKit::errorMessage(error));
      });
}

std::shared_ptr<ui::ImagePickerController> ZunoUserCoverSettingViewController::presentPicker(
    ui::ImagePickerSourceType source,
    const std::function<void(ui::ImagePickerController&)>& look) {
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(source);
  picker->setDelegate(self());
  // The look is applied before presenting, so the picker first appears already styled.
  if (look)
    look(*picker);
  presentViewController(picker, true);
  return picker;
}

void ZunoUserCoverSettingViewController::chooseImageFromTakePhoto() {
  BASE_DCHECK_MAIN_THREAD();
  // Set before presenting so a cancelled crop knows to start the camera again.
  isUserSelectCamera_ = true;
  // Without a camera the picker keeps its default source, the picture folder.
  presentPicker(ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)
                    ? ui::ImagePickerSourceType::Camera
                    : ui::ImagePickerSourceType::PhotoLibrary);
  auto& app = ui::Application::shared();
  app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
  // The status bar hidden here is shown again by the picker's cancel and by the upload step after
  // a crop.
  app.setStatusBarHidden(true);
}

void ZunoUserCoverSettingViewController::chooseImageFormAlbum() {
  BASE_DCHECK_MAIN_THREAD();
  // Cleared so a cancelled crop only pops back to the album list.
  isUserSelectCamera_ = false;
  presentPicker(ui::ImagePickerSourceType::PhotoLibrary, [](ui::ImagePickerController& picker) {
    picker.navigationBar()->setTintColor(kAlbumTint);
    picker.setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
  });
}

void ZunoUserCoverSettingViewController::didCancel(ui::ImagePickerController&) {
  // Undoes the camera flow's hidden status bar; harmless after the album flow.
  ui::Application::shared().setStatusBarHidden(false);
  dismissViewController(true);
}

// Both sides must reach the minimum; a null picture also fails. Example: 1000 x 250 fails on
// height and shows the HUD error.
bool ZunoUserCoverSettingViewController::checkVaildImage(const gfx::ImagePtr& image) {
  if (image && image->size().width >= kMinWidth && image->size().height >= kMinHeight)
    return true;
  ProgressHUD::showError("上传的封面图太小啦，请大于470*293");
  return false;
}

void ZunoUserCoverSettingViewController::didFinishPicking(ui::ImagePickerController& picker,
                                                          const ui::ImagePickerResult& result) {
  BASE_DCHECK_MAIN_THREAD();
  // A picture too small is stopped before the cropper, with the picker still showing.
  if (!checkVaildImage(result.originalImage))
    return;
  ui::ImageCropOptions options;
  options.maskOutlineColor = gfx::Color(0.9, 0.9, 0.9, 0.85);
  options.emptySpace = ui::ImageCropOptions::EmptySpace::NotAllowed;
  auto cropper = std::make_shared<ui::ImageCropViewController>(result.originalImage, options);
  cropper->setDataSource(self());
  cropper->setDelegate(self());
  // Pushed onto the picker's own navigation stack, so the cropper's cancel can pop back to the
  // picker.
  picker.pushViewController(cropper, true);
}

// Example: a 375 x 667 screen gives w = 355 and h = 355 / 1.6 ≈ 221.87, centred in the cropper's
// bounds. The 1.6f is widened from float, so h is a hair under the exact quotient.
gfx::Rect ZunoUserCoverSettingViewController::maskRect(ui::ImageCropViewController& cropper) {
  auto screen = ui::Screen::main().bounds().size;
  double w = std::min(screen.width, screen.height) - 20;
  double h = w / static_cast<double>(1.6f);
  auto b = cropper.view()->bounds();
  return {(b.width() - w) / 2, (b.height() - h) / 2, w, h};
}

gfx::Path ZunoUserCoverSettingViewController::maskPath(ui::ImageCropViewController& cropper) {
  gfx::Rect r = maskRect(cropper);
  // Traces the maskRect corners (top-left, bottom-left, bottom-right, top-right) and closes it, so
  // the drawn mask matches the crop area.
  gfx::Path path;
  path.moveTo({r.minX(), r.minY()});
  path.lineTo({r.minX(), r.maxY()});
  path.lineTo({r.maxX(), r.maxY()});
  path.lineTo({r.maxX(), r.minY()});
  path.close();
  return path;
}

void ZunoUserCoverSettingViewController::didCancel(ui::ImageCropViewController& cropper) {
  BASE_DCHECK_MAIN_THREAD();
  auto picker = cropper.navigationController();
  // A cropper outside a navigation stack makes cancel do nothing.
  if (!picker)
    return;
  picker->popViewController(true);
  if (!isUserSelectCamera_)
    return;  // back in the picture folder
  // The camera flow starts again with a new picker.
  auto keep = self();
  // The camera picker is dismissed without animation and a fresh one is presented in the
  // completion; keep holds the screen until then.
  dismissViewController(false, [keep] { keep->chooseImageFromTakePhoto(); });
}

// The height follows the source's proportions: 1000 x 625 redrawn 470 wide becomes 470 x 293.75. A
// zero width on either side gives null.
gfx::ImagePtr ZunoUserCoverSettingViewController::compressImage(const gfx::Image& image,
                                                                double width) {
  auto size = image.size();
  if (size.width <= 0 || width <= 0)
    return nullptr;
  gfx::Size target{width, width / size.width * size.height};
  return gfx::ImageContext::draw(target, 1, [&](gfx::Canvas& canvas) {
    image.drawInRect(canvas, {{0, 0}, target});
  });
}

// The size test uses whole KiB by integer division: 103423 bytes is 100 KiB and is sent at 0.6,
// while 103424 bytes is 101 KiB and is redrawn 470 wide at 0.8. If the redraw fails, the 0.6 bytes
// are sent.
std::string ZunoUserCoverSettingViewController::uploadBytesFor(const gfx::Image& image) {
  std::string bytes = ZunoUserInfoKit::jpeg(image, 0.6);
  if (bytes.size() / 1024 < kRedrawFromKiB)
    return bytes;
  auto smaller = compressImage(image, kMinWidth);
  return smaller ? ZunoUserInfoKit::jpeg(*smaller, 0.8) : bytes;
}

// An exact string match: "1" (accepted) and "-1" (rejected) replace, while "0", "2", "" or any
// other text upload as new.
std::string ZunoUserCoverSettingViewController::uploadActionFor(const std::string& status) {
  return status == "1" || status == "-1" ? "replace" : "new";
}

void ZunoUserCoverSettingViewController::didCropImage(ui::ImageCropViewController&,
                                                      const gfx::ImagePtr& cropped,
                                                      const gfx::Rect&) {
  BASE_DCHECK_MAIN_THREAD();
  // The crop result is checked again; a small crop shows the HUD error and leaves the cropper
  // open.
  if (!checkVaildImage(cropped))
    return;
  // The bytes are encoded before dismissing, and the upload starts only in the dismissal's
  // completion.
  std::string bytes = uploadBytesFor(*cropped);
  auto keep = self();
  dismissViewController(true, [keep, bytes = std::move(bytes)]() mutable {
    ui::Application::shared().setStatusBarHidden(false);
    keep->isUserSelectCamera_ = false;
    std::string action =
        uploadActionFor(keep->coverStateModel_ ? keep->coverStateModel_->status : "");
    keep->requestChangeUserCoverWithData(std::move(bytes), action);
  });
}

// The sign is built from the same five name and value pairs that the query carries. Each query
// value is percent-encoded, and the sign is appended unencoded.
std::string ZunoUserCoverSettingViewController::uploadURL(const std::string& accessKey,
                                                          const std::string& room,
                                                          const std::string& picId,
                                                          const std::string& action) {
  const std::string appkey = ZunoApiV2Helper::clientKey();
  YrHTTPProtoZNAuthGet signer("");
  signer.setValue(accessKey, "access_key");
  signer.setValue(appkey, "appkey");
  signer.setValue(room, "roomId");
  signer.setValue(picId, "pic_id");
  signer.setValue(action, "action");
  auto enc = [](const std::string& v) { return YrHTTPProtoZNAuthGet::URLEncodedString(v); };
  return ZunoServiceHosts::url(ZunoSite::Live, "mhand/assistant/updateCover") +
         "?access_key=" + enc(accessKey) + "&appkey=" + enc(appkey) + "&roomId=" + enc(room) +
         "&pic_id=" + enc(picId) + "&action=" + enc(action) + "&sign=" + signer.createSign();
}

void ZunoUserCoverSettingViewController::requestChangeUserCoverWithData(std::string jpeg,
                                                                        const std::string& action) {
  BASE_DCHECK_MAIN_THREAD();
  const std::string room = liveRoomId();
  const std::string accessKey = ZunoLiveConfig::sharedConfig().accessKey().value_or("");
  // A new upload sends an empty pic_id; a replace sends the chosen slot's id.
  const std::string picId =
      action == "new" || !coverStateModel_ ? std::string() : coverStateModel_->coverId;
  net::HttpRequest request;
  request.url = uploadURL(accessKey, room, picId, action);
  request.timeoutSeconds = kUploadTimeout;
  net::MultipartForm form;
  // The same three fields travel again in the multipart body beside the picture, sent as file_up
  // named avatar.jpg.
  form.addField("roomId", room);
  form.addField("pic_id", picId);
  form.addField("action", action);
  form.addFile("file_up", "avatar.jpg", "image/jpeg", std::move(jpeg));
  form.applyTo(request);
  // This HUD stays until the final success or error message replaces it.
  ProgressHUD::show("正在上传");
  // Every outcome reloads the slots (while the screen exists) before its message.
  auto reload = base::bindWeak(
      self(), [](ZunoUserCoverSettingViewController& s) { s.requestUserCoverInfo(); });
  // The blocking send runs on a global queue. The reader is attached to the request with its byte
  // cap before sending and reads the result after, and the words are chosen there before hopping
  // back to main.
  base::DispatchQueue::global()->async([reload, request = std::move(request)]() mutable {
    // Read as every other reply of the site is: a reply that holds too much once read, or
    // that gives its code twice (done and refused), is refused as it is read.
    ZunoReplyReader reader(ZunoReplyReader::replyOptions());
    reader.attach(request, ZunoApiV2Base::kHeldReplyBytes);
    const net::HttpResult result = net::HttpClient::send(request);
    CoverUploadWords words = coverUploadWords(result, reader.read(result, nullptr));
    base::DispatchQueue::main()->async([reload, words = std::move(words)]() mutable {
      reload();
      if (words.uploaded)
        ProgressHUD::showSuccess(words.text);
      else
        ProgressHUD::showError(words.text);
    });
  });
}

void ZunoUserCoverSettingViewController::backView() {
  BASE_DCHECK_MAIN_THREAD();
  // The delegate is told before popping, whether or not any cover changed.
  if (auto d = delegate_.lock())
    d->userCoverChangedUpdate();
  if (auto nav = navigationController())
    nav->popViewController(true);
}
