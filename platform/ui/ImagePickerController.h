#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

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

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void didFinishPicking(ImagePickerController& /*picker*/,
                                const ImagePickerResult& /*result*/) {}
  virtual void didCancel(ImagePickerController& /*picker*/) {}
};

// Picks a picture. The photo library is a folder of image files ($CASTNOVA_PHOTOS, else
// ~/Pictures, or what setLibraryDirectory says), listed newest first; the camera is whatever
// setCameraSource provides (the media layer's still capture), and unavailable without one.
// The picker does not dismiss itself: its delegate does, as on the phone.
class ImagePickerController : public ViewController {
 public:
  using CameraSource = std::function<gfx::ImagePtr()>;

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
  // Takes a picture from the camera source.
  bool takePicture();
  void cancel();

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  class Rows;
  void finish(gfx::ImagePtr image, std::filesystem::path path);

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::vector<std::filesystem::path> files_;
  bool scanned_ = false;
  std::shared_ptr<TableView> table_;
  std::shared_ptr<Rows> rows_;
};

}  // namespace ui
