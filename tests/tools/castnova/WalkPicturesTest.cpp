// The walk's picture writer: the main thread hands a screen's picture over and goes on while the
// file is written, the files come out whole and in order, and a picture that cannot be written
// is told.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "WalkPictures.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Color.h"
#include "support/TestSupport.h"

namespace {

// What the writer told, from its queue.
class Told {
 public:
  WalkPictures::Written callback() {
    return [this](const std::filesystem::path& path, bool ok) {
      std::lock_guard lock(mutex_);
      told_.emplace_back(path, ok);
    };
  }
  std::vector<std::pair<std::filesystem::path, bool>> told() const {
    std::lock_guard lock(mutex_);
    return told_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::filesystem::path, bool>> told_;
};

gfx::ImagePtr picture(gfx::Color color) {
  return gfx::Image::filled(color, {75, 133}, 2);
}

// A file that takes as long as its reader does stands in for a disk that holds the writer up:
// opening a FIFO to write waits for a reader, which here comes only once write() has returned
// to the main thread (or, should it never return, after a bound, so that the test ends and says
// so rather than hanging).
TEST(WalkPicturesTest, TheMainThreadGoesOnWhileAPictureIsWritten) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "01-splash.png";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

  std::mutex mutex;
  std::condition_variable handed;
  bool returned = false;
  bool returnedBeforeRead = false;
  std::vector<uint8_t> bytes;
  std::thread reader([&] {
    {
      std::unique_lock lock(mutex);
      handed.wait_for(lock, std::chrono::seconds(20), [&] { return returned; });
      returnedBeforeRead = returned;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    uint8_t chunk[4096];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
    if (fd >= 0)
      ::close(fd);
  });

  Told told;
  WalkPictures pictures(told.callback());
  pictures.write(picture(gfx::Color::redColor()), path);
  {
    std::lock_guard lock(mutex);
    returned = true;
  }
  handed.notify_all();
  pictures.flush();
  reader.join();

  EXPECT_TRUE(returnedBeforeRead) << "the main thread waited for the picture's file";
  EXPECT_EQ(told.told(), (std::vector<std::pair<std::filesystem::path, bool>>{{path, true}}));
  auto written = gfx::Image::decode(bytes);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->pixelWidth(), 150);
  EXPECT_EQ(written->pixelHeight(), 266);
  EXPECT_EQ(written->pixelAt(75, 133), gfx::Color::redColor());
}

TEST(WalkPicturesTest, PicturesAreWrittenWholeInTheirOrderAndAFailedOneIsTold) {
  testsupport::TempDir dir;
  const auto first = dir.path() / "01-splash.png";
  const auto gone = dir.path() / "no-such-folder" / "02-poster.png";
  const auto third = dir.path() / "03-login.png";

  Told told;
  {
    WalkPictures pictures(told.callback());
    pictures.write(picture(gfx::Color::redColor()), first);
    pictures.makeRoom();
    // makeRoom() waits for the picture before.
    EXPECT_EQ(told.told().size(), 1u);
    pictures.write(picture(gfx::Color::greenColor()), gone);
    pictures.write(picture(gfx::Color::blueColor()), third);
  }  // Going, it waits for what it was handed.

  EXPECT_EQ(told.told(), (std::vector<std::pair<std::filesystem::path, bool>>{
                             {first, true}, {gone, false}, {third, true}}));
  for (const auto& [path, color] :
       {std::pair{first, gfx::Color::redColor()}, std::pair{third, gfx::Color::blueColor()}}) {
    SCOPED_TRACE(path.filename().string());
    auto written = gfx::Image::fromFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pixelAt(10, 10), color);
  }
}

// makeRoom() goes on only once the picture before has been told, however the writer's thread
// and the main thread interleave. The writer holds its callback until the main thread either
// has gone on from makeRoom() or serves its loop, which it does only while it waits there; the
// main thread calls makeRoom() only once the callback has begun, so a writer that counted the
// picture done before telling it lets makeRoom() through with nothing told.
TEST(WalkPicturesTest, MakeRoomWaitsUntilThePictureBeforeIsTold) {
  testsupport::TempDir dir;
  const auto path = dir.path() / "01-splash.png";
  // Shared with the task posted to the main loop, which may run after the test's locals.
  struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool mainServed = false;
    bool wentOn = false;
    std::vector<std::filesystem::path> told;
  };
  auto hold = std::make_shared<Hold>();
  auto release = [hold](bool Hold::*what) {
    {
      std::lock_guard lock(hold->mutex);
      (*hold).*what = true;
    }
    hold->changed.notify_all();
  };

  WalkPictures pictures([hold, release](const std::filesystem::path& told, bool) {
    release(&Hold::entered);
    base::RunLoop::main().post([release] { release(&Hold::mainServed); });
    std::unique_lock lock(hold->mutex);
    hold->changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return hold->mainServed || hold->wentOn; });
    hold->told.push_back(told);
  });
  pictures.write(picture(gfx::Color::redColor()), path);
  {
    std::unique_lock lock(hold->mutex);
    ASSERT_TRUE(
        hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->entered; }));
  }
  pictures.makeRoom();
  size_t toldOnReturn;
  {
    std::lock_guard lock(hold->mutex);
    toldOnReturn = hold->told.size();
  }
  release(&Hold::wentOn);
  EXPECT_EQ(toldOnReturn, 1u) << "makeRoom() went on before the picture before was told";
}

}  // namespace
