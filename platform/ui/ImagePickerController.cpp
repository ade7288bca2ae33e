/*
 * Runs a picture picker: a navigation controller with one page whose content depends on
 * sourceType_. For the library it scans a directory once, newest files first, up to 500. The files
 * are shown in a table whose rows ask for thumbnails, decoded on a serial background queue and
 * posted back to the main thread. Choosing a row decodes the file and reports it. For the camera,
 * a process-wide CameraSource factory makes a camera whose preview sits between the bar and the
 * shutter, and a shot arrives asynchronously. Both paths end in finish or cancel, which tell the
 * delegate, and Escape cancels.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "platform/base/DispatchQueue.h"
#include "platform/base/Log.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {
// Created on first use and never destroyed, so no destructor runs at exit. The override is shared
// by every picker in the process.
std::filesystem::path& libraryOverride() {
  static auto* path = new std::filesystem::path();
  return *path;
}
// An empty function means no camera, and isSourceTypeAvailable tests exactly that.
ImagePickerController::CameraSource& cameraSource() {
  static auto* source = new ImagePickerController::CameraSource();
  return *source;
}
constexpr size_t kMaxFiles = 500;
constexpr double kRowHeight = 72;
constexpr double kBarHeight = 64;
constexpr double kShutterHeight = 120;

bool isPictureFile(const std::filesystem::path& p) {
  // Lowercased first, so ".JPG" matches. Files without one of these extensions are skipped.
  const std::string ext = base::Text::toLowerAscii(p.extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

// Thumbnails are made one at a time: a camera's photo takes tens of megabytes while it is
// decoded.
std::shared_ptr<base::DispatchQueue> thumbnailQueue() {
  // One serial queue is shared by every picker, so thumbnails are decoded one at a time across all
  // of them.
  static auto* queue = new std::shared_ptr<base::DispatchQueue>(
      base::DispatchQueue::makeSerial("picture thumbnails"));
  return *queue;
}

// The whole picture scaled down (never up) to fit a square of `side` points.
gfx::ImagePtr fitInSquare(const gfx::ImagePtr& image, double side, double scale) {
  if (!image)
    return nullptr;
  const gfx::Size size = image->size();
  if (size.width <= 0 || size.height <= 0)
    return nullptr;
  // Capped at 1 so small pictures are not enlarged. Example with side 60: 4000x3000 gives factor
  // 0.015 and 60x45.
  const double factor = std::min({1.0, side / size.width, side / size.height});
  // Each side is at least 1: 6000x10 at 0.01 would round its height to 0.
  const gfx::Size fitted{std::max(1.0, std::round(size.width * factor)),
                         std::max(1.0, std::round(size.height * factor))};
  return gfx::ImageContext::draw(fitted, scale, [&](gfx::Canvas& canvas) {
    image->drawInRect(canvas, {0, 0, fitted.width, fitted.height});
  });
}
}  // namespace

// A library row: the picture's thumbnail in a square box at the left, its file name beside it.
// The box keeps the picture inside the row whatever its size.
class ImagePickerController::PictureCell : public TableViewCell {
 public:
  explicit PictureCell(std::string identifier)
      : TableViewCell(TableViewCellStyle::Default, std::move(identifier)) {
    imageView()->setContentMode(ContentMode::ScaleAspectFit);
    imageView()->setClipsToBounds(true);
    imageView()->setBackgroundColor(gfx::Color::fromWhite(0.94));
  }
  std::string className() const override { return "ImagePickerPictureCell"; }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    const gfx::Rect c = contentView()->bounds();
    // The box side is kThumbnailSide or the row height, whichever is smaller, centred vertically.
    // The label takes the remaining width and never goes negative.
    const double side = std::min(kThumbnailSide, c.height());
    imageView()->setFrame({kContentMargin, (c.height() - side) / 2, side, side});
    const double left = kContentMargin + side + kContentMargin;
    textLabel()->setFrame({left, 0, std::max(0.0, c.width() - left - kContentMargin), c.height()});
  }
};

class ImagePickerController::Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(ImagePickerController* picker) : picker_(picker) {}
  // One section, whose row numbers index libraryFiles() directly.
  int64_t numberOfRows(TableView&, int64_t) override {
    return static_cast<int64_t>(picker_->libraryFiles().size());
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCell("picture", p);
    const auto& file = picker_->libraryFiles()[static_cast<size_t>(p.row)];
    cell->textLabel()->setText(file.filename().string());
    // Shows the cached thumbnail, or none yet. Requesting again for a path already asked is a
    // no-op, so scrolling does not requeue work.
    cell->imageView()->setImage(picker_->thumbnail(file));
    picker_->requestThumbnail(file);
    return cell;
  }
  std::optional<double> heightForRow(TableView&, IndexPath) override { return kRowHeight; }
  void didSelectRow(TableView& table, IndexPath p) override {
    table.deselectRow(p, false);
    // A file that fails to decode leaves the picker open; pickFile only logs.
    picker_->pickFile(picker_->libraryFiles()[static_cast<size_t>(p.row)]);
  }

 private:
  ImagePickerController* picker_;
};

// The picker's first page: what the source shows. The picker owns it (the first of its stack)
// and outlives it.
class ImagePickerController::Page : public ViewController {
 public:
  explicit Page(ImagePickerController* picker) : picker_(picker) {
    setTitle("照片");
    // The rows start below the bar, not under it.
    setEdgesForExtendedLayout(RectEdgeNone);
  }
  std::string className() const override { return "ImagePickerPage"; }
  void loadView() override {
    // Starts at the screen's bounds; layout sets the real size.
    auto root = std::make_shared<View>(Screen::main().bounds());
    setView(root);
    picker_->loadPage(*root);
  }
  void viewDidLayoutSubviews() override { picker_->layoutPage(view()->bounds()); }

 private:
  ImagePickerController* picker_;
};

// The page gets this as a plain pointer before any shared_ptr owns the picker; it only stores it.
ImagePickerController::ImagePickerController()
    : NavigationController(std::make_shared<Page>(this)) {
  setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  BASE_DCHECK_MAIN_THREAD();
  // The camera counts as available when a factory is set. The library counts when its directory
  // exists, and an error counts as no.
  if (type == ImagePickerSourceType::Camera)
    return static_cast<bool>(cameraSource());
  std::error_code ec;
  return std::filesystem::is_directory(libraryDirectory(), ec);
}

void ImagePickerController::setLibraryDirectory(std::filesystem::path directory) {
  BASE_DCHECK_MAIN_THREAD();
  libraryOverride() = std::move(directory);
}

std::filesystem::path ImagePickerController::libraryDirectory() {
  BASE_DCHECK_MAIN_THREAD();
  // Tried in order: the override, an environment variable, HOME's Pictures folder. Otherwise the
  // empty path, on which the scan finds nothing.
  if (!libraryOverride().empty())
    return libraryOverride();
  if (const char* photos = std::getenv("CASTNOVA_PHOTOS"); photos && *photos)
    return photos;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / "Pictures";
  return {};
}

void ImagePickerController::setCameraSource(CameraSource source) {
  BASE_DCHECK_MAIN_THREAD();
  cameraSource() = std::move(source);
}

const std::vector<std::filesystem::path>& ImagePickerController::libraryFiles() {
  BASE_DCHECK_MAIN_THREAD();
  // Scanned once per picker, so later calls answer the same list even if the directory changes.
  if (scanned_)
    return files_;
  scanned_ = true;
  std::error_code ec;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
  // An iterator error ends the scan with what was found so far.
  for (std::filesystem::directory_iterator it(libraryDirectory(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError) || !isPictureFile(it->path()))
      continue;
    // When the time cannot be read, last_write_time answers file_time_type::min(), which sorts the
    // file last.
    found.emplace_back(it->last_write_time(fileError), it->path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  // Sorted newest first, ties by path, then cut to kMaxFiles, which keeps the newest 500.
  for (size_t i = 0; i < found.size() && i < kMaxFiles; ++i)
    files_.push_back(found[i].second);
  return files_;
}

void ImagePickerController::finish(gfx::ImagePtr image, std::filesystem::path path) {
  ImagePickerResult result;
  result.originalImage = image;
  // The edited image is the original itself; nothing is cropped here.
  if (allowsEditing_)
    result.editedImage = image;
  result.path = std::move(path);
  // Keeps the picker alive while the delegate may dismiss it.
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didFinishPicking(*this, result);
}

bool ImagePickerController::pickFile(const std::filesystem::path& path) {
  BASE_DCHECK_MAIN_THREAD();
  std::string why;
  auto image = gfx::Image::fromFile(path, &why);
  // The delegate is not told of a broken file; the caller gets false.
  if (!image) {
    // A photo of the library is the user's file: a broken one is left where it is, and said.
    base::Log::write("picker: " + path.string() + " cannot be used (" + why + ")");
    return false;
  }
  finish(std::move(image), path);
  return true;
}

gfx::ImagePtr ImagePickerController::thumbnail(const std::filesystem::path& path) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = thumbnails_.find(path);
  return it == thumbnails_.end() ? nullptr : it->second;
}

void ImagePickerController::requestThumbnail(const std::filesystem::path& path) {
  if (thumbnails_.count(path))
    return;
  // The path is marked before the work is queued, so a second request while it is in flight
  // returns early. A failed decode stays null and is never retried.
  thumbnails_[path] = nullptr;
  // The scale is read here on the main thread. At scale 2 a 60-point side decodes about 120 pixels
  // wide before fitting.
  const double scale = Screen::main().scale();
  std::weak_ptr<ViewController> weak = weak_from_this();
  thumbnailQueue()->async([weak, path, scale] {
    // Decoded at the size it is shown: a camera photo at its own size is hundreds of
    // megabytes.
    const int side = static_cast<int>(std::ceil(kThumbnailSide * scale));
    std::string why;
    // fitInSquare then draws the decoded picture to fit kThumbnailSide points at the screen's
    // scale.
    auto made = fitInSquare(gfx::Image::fromFileFitting(path, side, &why), kThumbnailSide, scale);
    // The row stays blank; the log says which file and why, once however often it scrolls by.
    if (!made)
      base::Log::writeOnce("picker thumbnail\n" + path.string(),
                           "picker: " + path.string() + " shows no thumbnail (" +
                               (why.empty() ? "it could not be drawn" : why) + ")");
    // The weak pointer drops the result if the picker is gone by then.
    base::DispatchQueue::main()->async([weak, path, made] {
      if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
        self->thumbnailArrived(path, made);
    });
  });
}

void ImagePickerController::thumbnailArrived(const std::filesystem::path& path,
                                             gfx::ImagePtr thumbnail) {
  // Stored even when null, which keeps the path marked as asked.
  thumbnails_[path] = thumbnail;
  if (!table_ || !thumbnail)
    return;
  const auto& files = libraryFiles();
  const auto at = std::find(files.begin(), files.end(), path);
  if (at == files.end())
    return;
  // Only a cell the table gives back is updated at once. Otherwise the row picks up the cached
  // thumbnail at its next cellForRow.
  if (auto cell = table_->cellForRow({0, static_cast<int64_t>(at - files.begin())}))
    cell->imageView()->setImage(thumbnail);
}

bool ImagePickerController::takePicture() {
  BASE_DCHECK_MAIN_THREAD();
  // Refuses without a camera or while a shot is pending. The callback clears the flag.
  if (!camera_ || takingPicture_)
    return false;
  takingPicture_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  camera_->takePicture([weak](gfx::ImagePtr image) {
    auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
    if (!self)
      return;
    self->takingPicture_ = false;
    // A null image reports nothing, and the shutter works again.
    if (image)
      self->finish(std::move(image), {});
  });
  return true;
}

bool ImagePickerController::handleKeyCommand(KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  // The navigation controller gets the key first; only an unhandled Escape cancels.
  if (NavigationController::handleKeyCommand(command))
    return true;
  if (command != KeyCommand::Escape)
    return false;
  cancel();
  return true;
}

void ImagePickerController::cancel() {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didCancel(*this);
}

void ImagePickerController::loadView() {
  // The bar is hidden for the camera before the base class builds its views.
  BASE_DCHECK_MAIN_THREAD();
  // The camera fills the screen; the library stands under the bar with "取消".
  setNavigationBarHidden(sourceType_ == ImagePickerSourceType::Camera, false);
  NavigationController::loadView();
}

void ImagePickerController::loadPage(View& root) {
  BASE_DCHECK_MAIN_THREAD();
  root.setBackgroundColor(gfx::Color::whiteColor());
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto cancelAction = [weak] {
    if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
      self->cancel();
  };
  // Library branch: a cancel item on the page's bar, and a table fed by rows_ as both data source
  // and delegate.
  if (sourceType_ != ImagePickerSourceType::Camera) {
    auto& page = *viewControllers().front();
    page.navigationItem().setRightBarButtonItem(
        BarButtonItem::withTitle("取消", [cancelAction](BarButtonItem&) { cancelAction(); }));
    rows_ = std::make_shared<Rows>(this);
    table_ = std::make_shared<TableView>();
    table_->registerCell("picture", [](const std::string& identifier) {
      return std::make_shared<PictureCell>(identifier);
    });
    table_->setDataSource(rows_);
    table_->setTableDelegate(rows_);
    root.addSubview(table_);
    return;
  }
  root.setBackgroundColor(gfx::Color::blackColor());
  auto cancelButton = std::make_shared<Button>(ButtonType::System);
  cancelButton->setTitle("取消");
  // Tags 1, 2 and 3 mark the cancel button, shutter and message, which layoutPage finds with
  // viewWithTag.
  cancelButton->setTag(1);
  cancelButton->setTitleColor(gfx::Color::whiteColor());
  cancelButton->addAction([cancelAction](Control&, uint32_t) { cancelAction(); },
                          ControlEventTouchUpInside);
  root.addSubview(cancelButton);
  // The camera is made at each page load. A null result shows the message instead of a preview and
  // a shutter.
  if (cameraSource())
    camera_ = cameraSource()();
  if (!camera_) {
    auto none = std::make_shared<Label>();
    none->setText("相机无法打开");
    none->setTextColor(gfx::Color::whiteColor());
    none->setTextAlignment(gfx::TextAlignment::Center);
    none->setTag(3);
    root.addSubview(none);
    return;
  }
  preview_ = camera_->previewView();
  root.addSubview(preview_);
  auto shoot = std::make_shared<Button>(ButtonType::System);
  shoot->setTitle("拍照");
  shoot->setTitleColor(gfx::Color::whiteColor());
  shoot->setTag(2);
  shoot->addAction(
      [weak](Control&, uint32_t) {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
          self->takePicture();
      },
      ControlEventTouchUpInside);
  root.addSubview(shoot);
}

void ImagePickerController::layoutPage(const gfx::Rect& b) {
  BASE_DCHECK_MAIN_THREAD();
  // A table means the library page, which the table fills.
  if (table_) {
    table_->setFrame(b);
    return;
  }
  auto page = viewControllers().front()->view();
  // The cancel button sits at the top right, 12 points in, centred in the 44-point band below the
  // top 20 points.
  if (auto cancelButton = page->viewWithTag(1)) {
    cancelButton->sizeToFit();
    const gfx::Size s = cancelButton->frame().size;
    cancelButton->setFrame({b.width() - s.width - 12, 20 + (44 - s.height) / 2, s.width, s.height});
  }
  // The preview fills the space between the bar and the shutter band, and its height never goes
  // negative.
  if (preview_)
    preview_->setFrame(
        {0, kBarHeight, b.width(), std::max(0.0, b.height() - kBarHeight - kShutterHeight)});
  // The shutter is centred in the bottom kShutterHeight band, and the message 40 points tall at
  // mid-height.
  if (auto shoot = page->viewWithTag(2)) {
    shoot->sizeToFit();
    shoot->setCenter({b.midX(), b.maxY() - kShutterHeight / 2});
  }
  if (auto none = page->viewWithTag(3))
    none->setFrame({0, b.midY() - 20, b.width(), 40});
}

}  // namespace ui
