#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace ui {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What was picked.
struct ImagePickerResult {
  gfx::ImagePtr originalImage;
  // The same picture when editing is allowed (cropping is the application's own business).
  gfx::ImagePtr editedImage;
  std::filesystem::path path;  // empty for a camera picture
  std::string mediaType = "public.image";
};

// A camera the picker shows and takes a picture with. The media layer provides it (the picker
// knows no device); main thread only.
class ImagePickerCamera {
 public:
  virtual ~ImagePickerCamera() = default;
  // What the camera sees, moving, for as long as the camera object lives.
  virtual std::shared_ptr<View> previewView() = 0;
  // Takes a picture; `done` runs on the main thread with it, or with null when none came.
  virtual void takePicture(std::function<void(gfx::ImagePtr)> done) = 0;
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void didFinishPicking(ImagePickerController& /*picker*/,
                                const ImagePickerResult& /*result*/) {}
  virtual void didCancel(ImagePickerController& /*picker*/) {}
};

// Picks a picture. The photo library is a folder of image files ($CASTNOVA_PHOTOS, else
// ~/Pictures, or what setLibraryDirectory says), listed newest first, each row with its whole
// picture scaled into a thumbnail (made in the background); the camera is whatever
// setCameraSource provides (the media layer's capture), and unavailable without one: its view
// shows the camera's picture and takes a still with "拍照".
// The picker is a navigation controller, as on the phone: its first page is the library
// ("照片", with "取消" in the bar) or the camera (without the bar), and its delegate may push
// pages of its own (a cropper) over it. It does not dismiss itself: its delegate does.
class ImagePickerController : public NavigationController {
 public:
  // Opens the camera for one picker; null when no camera can be opened.
  using CameraSource = std::function<std::shared_ptr<ImagePickerCamera>()>;
  // The side of a row's thumbnail box, in points.
  static constexpr double kThumbnailSide = 64;

  ImagePickerController();

  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  static void setLibraryDirectory(std::filesystem::path directory);
  static std::filesystem::path libraryDirectory();
  static void setCameraSource(CameraSource source);

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The library's picture files, newest first (decodable kinds only, at most 500).
  const std::vector<std::filesystem::path>& libraryFiles();
  // Chooses a file (a tap on its row does this); a file that does not decode is ignored.
  bool pickFile(const std::filesystem::path& path);
  // The thumbnail of a library file once it is made (null before, and for a file that does not
  // decode): the whole picture within kThumbnailSide points.
  gfx::ImagePtr thumbnail(const std::filesystem::path& path) const;
  // Takes a picture with the camera (the camera view's "拍照"); the delegate hears of it once it
  // has arrived. False without a camera or while a picture is on its way.
  bool takePicture();
  std::shared_ptr<ImagePickerCamera> camera() const { return camera_; }
  // The library's rows, once the library page has loaded (null for the camera).
  std::shared_ptr<TableView> libraryTable() const { return table_; }
  void cancel();
  // Escape goes back a page, and on the first one cancels as "取消" does.
  bool handleKeyCommand(KeyCommand command) override;

  void loadView() override;

 private:
  class Rows;
  class PictureCell;
  class Page;
  void loadPage(View& root);
  void layoutPage(const gfx::Rect& bounds);
  void finish(gfx::ImagePtr image, std::filesystem::path path);
  // Starts making the thumbnail of a library row (once per file).
  void requestThumbnail(const std::filesystem::path& path);
  void thumbnailArrived(const std::filesystem::path& path, gfx::ImagePtr thumbnail);

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::vector<std::filesystem::path> files_;
  bool scanned_ = false;
  std::shared_ptr<TableView> table_;
  std::shared_ptr<Rows> rows_;
  std::map<std::filesystem::path, gfx::ImagePtr> thumbnails_;  // null while being made
  std::shared_ptr<ImagePickerCamera> camera_;
  std::shared_ptr<View> preview_;
  bool takingPicture_ = false;
};

}  // namespace ui
