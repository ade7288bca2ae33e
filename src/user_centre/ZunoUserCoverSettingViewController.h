#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageCropViewController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ViewController.h"
#include "uikit/ZunoActionSheet.h"
#include "user_centre/ZunoUserCoverListModel.h"
#include "user_centre/ZunoUserCoverStateModel.h"
#include "user_centre/ZunoUserCoverTableView.h"

// Told when the anchor leaves the cover screen by its back button.
class ZunoUserCoverSettingViewDelegate {
 public:
  virtual ~ZunoUserCoverSettingViewDelegate() = default;
  virtual void userCoverChangedUpdate() = 0;
};

// The room-cover screen ("封面设置"): loads the four cover slots ("mhand/assistant/getCover"),
// makes an accepted picture the room's cover ("changePic"), and for an empty, rejected or
// accepted slot picks a picture from the picture folder or the camera, crops it to the
// cover's 16:10 mask (at least 470 x 293), encodes it as JPEG (0.6; from 101 KiB on redrawn
// 470 wide at 0.8) and uploads it as a multipart POST to "updateCover" with its own signed
// query ("new" into an empty slot, else "replace" with the slot's picture id). Its reply is
// read as every reply of the site is (ZunoReplyReader): code "0" is "上传成功", another code
// its "msg", a failed transfer or HTTP status "上传失败", and a reply that came and cannot be
// read (no JSON, more than a reply may hold once read, a key given twice)
// ZunoError::kDataErrorText. Every upload outcome reloads the slots before its HUD message.
// The cropper is presented over the picker.
// Request and upload blocks hold the screen weakly; a late answer still shows its message.
// Main thread only.
class ZunoUserCoverSettingViewController : public ui::ViewController,
                                           public ZunoUserCoverTableViewDelegate,
                                           public ZunoActionSheetDelegate,
                                           public ui::ImagePickerControllerDelegate,
                                           public ui::ImageCropDataSource,
                                           public ui::ImageCropDelegate {
 public:
  static constexpr double kMinWidth = 470;
  static constexpr double kMinHeight = 293;
  static constexpr size_t kRedrawFromKiB = 101;
  static constexpr double kUploadTimeout = 60;
  // The album picker's bar items.
  static constexpr gfx::Color kAlbumTint = gfx::Color::rgb(8, 171, 255);

  ZunoUserCoverSettingViewController() = default;
  std::string className() const override { return "ZunoUserCoverSettingViewController"; }

  void setDelegate(std::weak_ptr<ZunoUserCoverSettingViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  // The upload action for a slot's status: "replace" for "1" and "-1", else "new".
  static std::string uploadActionFor(const std::string& status);
  // The JPEG sent for a cropped picture: quality 0.6, or from 101 KiB on the picture redrawn
  // 470 wide at quality 0.8 (sent whatever its size).
  static std::string uploadBytesFor(const gfx::Image& image);
  // Redraws a picture `width` wide (height in proportion) at scale 1.
  static gfx::ImagePtr compressImage(const gfx::Image& image, double width);
  // Whether the picture is at least 470 x 293 points; else the HUD error.
  static bool checkVaildImage(const gfx::ImagePtr& image);
  // The signed address of the upload for these values, each percent-encoded as in the sign.
  static std::string uploadURL(const std::string& accessKey,
                               const std::string& room,
                               const std::string& picId,
                               const std::string& action);

  void requestUserCoverInfo();
  void requestSetUserCover(const std::string& picId);
  void chooseImageFromTakePhoto();
  void chooseImageFormAlbum();
  void requestChangeUserCoverWithData(std::string jpeg, const std::string& action);
  void backView();

  std::shared_ptr<ZunoUserCoverTableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<ZunoUserCoverListModel> coverListModel() const { return coverListModel_; }
  std::shared_ptr<ZunoUserCoverStateModel> coverStateModel() const { return coverStateModel_; }
  bool isUserSelectCamera() const { return isUserSelectCamera_; }
  std::shared_ptr<ZunoActionSheet> actionSheet() const { return sheet_.lock(); }

  // ZunoUserCoverTableViewDelegate: a slot without an entry is ignored.
  void tableItemCoverOptionSelected(int64_t index) override;
  // ZunoActionSheetDelegate: 0 set as cover, 1 album, 2 camera.
  void optionSheet(ZunoActionSheet& sheet, uint64_t index) override;
  // ui::ImagePickerControllerDelegate
  void didFinishPicking(ui::ImagePickerController& picker,
                        const ui::ImagePickerResult& result) override;
  void didCancel(ui::ImagePickerController& picker) override;
  // ui::ImageCropDataSource: a 16:10 rectangle 20 points narrower than the shorter side.
  gfx::Rect maskRect(ui::ImageCropViewController& cropper) override;
  gfx::Path maskPath(ui::ImageCropViewController& cropper) override;
  // ui::ImageCropDelegate
  void didCropImage(ui::ImageCropViewController& cropper,
                    const gfx::ImagePtr& cropped,
                    const gfx::Rect& cropRect) override;
  void didCancel(ui::ImageCropViewController& cropper) override;

 private:
  std::shared_ptr<ZunoUserCoverSettingViewController> self();
  void showSlots(std::shared_ptr<ZunoUserCoverListModel> list);
  // Presents a new picker of the source, given its look first; answers it.
  std::shared_ptr<ui::ImagePickerController> presentPicker(
      ui::ImagePickerSourceType source,
      const std::function<void(ui::ImagePickerController&)>& look = {});

  bool isUserSelectCamera_ = false;
  std::weak_ptr<ZunoUserCoverSettingViewDelegate> delegate_;
  std::weak_ptr<ZunoUserCoverTableView> tableView_;
  std::shared_ptr<ZunoUserCoverListModel> coverListModel_;
  std::shared_ptr<ZunoUserCoverStateModel> coverStateModel_;
  std::weak_ptr<ZunoActionSheet> sheet_;
};
