#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/ui/Button.h"

namespace ui {

namespace {
std::filesystem::path& libraryOverride() {
  static auto* path = new std::filesystem::path();
  return *path;
}
ImagePickerController::CameraSource& cameraSource() {
  static auto* source = new ImagePickerController::CameraSource();
  return *source;
}
constexpr size_t kMaxFiles = 500;
constexpr double kRowHeight = 72;
constexpr double kBarHeight = 64;

bool isPictureFile(const std::filesystem::path& p) {
  const std::string ext = base::Text::toLowerAscii(p.extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}
}  // namespace

class ImagePickerController::Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(ImagePickerController* picker) : picker_(picker) {}
  int64_t numberOfRows(TableView&, int64_t) override {
    return static_cast<int64_t>(picker_->libraryFiles().size());
  }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCell("picture", p);
    const auto& file = picker_->libraryFiles()[static_cast<size_t>(p.row)];
    cell->textLabel()->setText(file.filename().string());
    // Small pictures only: a thumbnail of a huge file is not worth decoding here.
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    cell->imageView()->setImage(!ec && size < 2'000'000 ? gfx::Image::fromFile(file) : nullptr);
    cell->imageView()->setContentMode(ContentMode::ScaleAspectFill);
    cell->imageView()->setClipsToBounds(true);
    return cell;
  }
  std::optional<double> heightForRow(TableView&, IndexPath) override { return kRowHeight; }
  void didSelectRow(TableView& table, IndexPath p) override {
    table.deselectRow(p, false);
    picker_->pickFile(picker_->libraryFiles()[static_cast<size_t>(p.row)]);
  }

 private:
  ImagePickerController* picker_;
};

ImagePickerController::ImagePickerController() {
  setTitle("照片");
  setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  BASE_DCHECK_MAIN_THREAD();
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
  if (scanned_)
    return files_;
  scanned_ = true;
  std::error_code ec;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
  for (std::filesystem::directory_iterator it(libraryDirectory(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code fileError;
    if (!it->is_regular_file(fileError) || !isPictureFile(it->path()))
      continue;
    found.emplace_back(it->last_write_time(fileError), it->path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (size_t i = 0; i < found.size() && i < kMaxFiles; ++i)
    files_.push_back(found[i].second);
  return files_;
}

void ImagePickerController::finish(gfx::ImagePtr image, std::filesystem::path path) {
  ImagePickerResult result;
  result.originalImage = image;
  if (allowsEditing_)
    result.editedImage = image;
  result.path = std::move(path);
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didFinishPicking(*this, result);
}

bool ImagePickerController::pickFile(const std::filesystem::path& path) {
  BASE_DCHECK_MAIN_THREAD();
  auto image = gfx::Image::fromFile(path);
  if (!image)
    return false;
  finish(std::move(image), path);
  return true;
}

bool ImagePickerController::takePicture() {
  BASE_DCHECK_MAIN_THREAD();
  if (!cameraSource())
    return false;
  auto image = cameraSource()();
  if (!image)
    return false;
  finish(std::move(image), {});
  return true;
}

void ImagePickerController::cancel() {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  if (auto d = delegate())
    d->didCancel(*this);
}

void ImagePickerController::loadView() {
  BASE_DCHECK_MAIN_THREAD();
  auto root = std::make_shared<View>(Screen::main().bounds());
  root->setBackgroundColor(gfx::Color::whiteColor());
  setView(root);
  auto cancelButton = std::make_shared<Button>(ButtonType::System);
  cancelButton->setTitle("取消");
  cancelButton->setTag(1);
  std::weak_ptr<ViewController> weak = weak_from_this();
  cancelButton->addAction(
      [weak](Control&, uint32_t) {
        if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
          self->cancel();
      },
      ControlEventTouchUpInside);
  root->addSubview(cancelButton);
  if (sourceType_ == ImagePickerSourceType::Camera) {
    auto shoot = std::make_shared<Button>(ButtonType::System);
    shoot->setTitle("拍照");
    shoot->setTag(2);
    shoot->addAction(
        [weak](Control&, uint32_t) {
          if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock()))
            self->takePicture();
        },
        ControlEventTouchUpInside);
    root->addSubview(shoot);
    return;
  }
  rows_ = std::make_shared<Rows>(this);
  table_ = std::make_shared<TableView>();
  table_->setDataSource(rows_);
  table_->setTableDelegate(rows_);
  root->addSubview(table_);
}

void ImagePickerController::viewDidLayoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = view()->bounds();
  if (auto cancelButton = view()->viewWithTag(1)) {
    cancelButton->sizeToFit();
    const gfx::Size s = cancelButton->frame().size;
    cancelButton->setFrame({b.width() - s.width - 12, 20 + (44 - s.height) / 2, s.width, s.height});
  }
  if (auto shoot = view()->viewWithTag(2)) {
    shoot->sizeToFit();
    shoot->setCenter({b.midX(), b.maxY() - 60});
  }
  if (table_)
    table_->setFrame({0, kBarHeight, b.width(), b.height() - kBarHeight});
}

}  // namespace ui
