#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/host/FramePacer.h"

namespace host {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kFrame = 1.0 / 60;
constexpr double kLongest = 0.25;

TEST(FramePacerTest, AnswersWhetherToPresentAndHowLongToSleep) {
  struct Case {
    const char* name;
    double lastPresent;  // NaN: never presented
    double now;
    double nextDeadline;
    bool needsDisplay;
    bool present;
    double sleep;
  };
  const double never = std::nan("");
  const Case cases[] = {
      {"the first picture goes at once", never, 5, kNever, true, true, 0},
      {"a frame after the last one goes at once", 1, 1 + kFrame, kNever, true, true, 0},
      {"long after the last one goes at once", 1, 9, kNever, true, true, 0},
      {"within a frame waits for the slot", 1, 1 + kFrame / 4, kNever, true, false, kFrame * 3 / 4},
      {"work due before the slot wakes first", 1, 1.001, 1.005, true, false, 0.004},
      {"work due after the slot waits for the slot", 1, 1.001, 2, true, false, kFrame - 0.001},
      {"nothing to show sleeps until the work", 1, 2, 2.1, false, false, 0.1},
      {"nothing to show and nothing due sleeps the longest", 1, 2, kNever, false, false, kLongest},
      {"work an hour away sleeps the longest", 1, 2, 3602, false, false, kLongest},
      {"work already due does not sleep", 1, 2, 1.5, false, false, 0},
      {"a deadline nobody could compute sleeps the longest", 1, 2, std::nan(""), false, false,
       kLongest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramePacer pacer(kFrame);
    if (!std::isnan(c.lastPresent))
      pacer.presented(c.lastPresent);
    FramePacer::Wants wants;
    wants.display = c.needsDisplay;
    const FramePacer::Step step = pacer.next(c.now, c.nextDeadline, wants, kLongest);
    EXPECT_EQ(step.present, c.present);
    EXPECT_NEAR(step.sleep, c.sleep, 1e-9);
  }
}

TEST(FramePacerTest, AnUnknownCadenceIsSixtyASecond) {
  for (double interval : {0.0, -1.0}) {
    EXPECT_DOUBLE_EQ(FramePacer(interval).frameInterval(), FramePacer::kDefaultFrameInterval);
  }
  EXPECT_DOUBLE_EQ(FramePacer(1.0 / 144).frameInterval(), 1.0 / 144);
}

// A window's loop on simulated time, as the host runs it: pictures ask for display at given
// moments and end the loop's sleep as events do; timed work repeats at a period and asks for
// display each time it runs; display links, while `ticking`, wait for every frame; the loop
// sleeps as the pacer says.
struct PacedRun {
  std::vector<double> presents;
  int picturesShown = 0;  // presents that took a new picture
  int wakeups = 0;
  int timedRuns = 0;
  double latestRun = 0;  // the most the timed work ran after its deadline
};

PacedRun simulate(const std::vector<double>& pictures,
                  double timerPeriod,
                  double seconds,
                  double frame = kFrame,
                  bool ticking = false) {
  FramePacer pacer(frame);
  PacedRun run;
  double now = 0;
  size_t next = 0;
  bool needsDisplay = false;
  bool picture = false;
  double deadline = timerPeriod > 0 ? timerPeriod : kNever;
  while (now < seconds) {
    for (; next < pictures.size() && pictures[next] <= now; ++next)
      needsDisplay = picture = true;
    while (deadline <= now) {
      needsDisplay = true;
      ++run.timedRuns;
      run.latestRun = std::max(run.latestRun, now - deadline);
      deadline += timerPeriod;
    }
    const FramePacer::Step step =
        pacer.next(now, deadline, {needsDisplay, picture, ticking}, kLongest);
    if (step.present) {
      run.presents.push_back(now);
      run.picturesShown += picture ? 1 : 0;
      pacer.presented(now, picture);
      needsDisplay = picture = false;
      continue;
    }
    double wake = now + step.sleep;
    if (next < pictures.size())
      wake = std::min(wake, pictures[next]);
    EXPECT_GT(wake, now) << "the loop would spin at " << now;
    if (wake <= now)
      break;
    now = wake;
    ++run.wakeups;
  }
  return run;
}

std::vector<double> every(double period, double seconds, double jitter = 0) {
  std::vector<double> times;
  for (int i = 1; i * period < seconds; ++i) {
    // A camera's frames come a little early or late: -1, 0, +1, +0.5, -0.5 of `jitter`, in turn.
    static constexpr double kOffsets[] = {-1, 0, 1, 0.5, -0.5};
    times.push_back(i * period + jitter * kOffsets[i % 5]);
  }
  return times;
}

// Each picture is on the screen within a frame of its arrival, however the pictures fall
// against the display's cadence and whatever else keeps frames ticking.
TEST(FramePacerTest, EveryPictureReachesTheScreenWithinAFrame) {
  struct Case {
    const char* name;
    double picturePeriod;
    double timerPeriod;  // 0: none
    double frame = kFrame;
    bool ticking = false;
    double jitter = 0;
  };
  const Case cases[] = {
      {"a preview at 25 a second", 0.04, 0},
      {"a preview at 25 a second under a running animation", 0.04, kFrame},
      {"a preview at 30 a second beside a slow timer", 1.0 / 30, 0.3},
      {"an uneven preview at 25 a second under display links, thirty frames a second", 0.04, 0,
       1.0 / 30, true, 0.003},
      {"an uneven preview at 30 a second under display links, thirty frames a second", 1.0 / 30, 0,
       1.0 / 30, true, 0.002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> pictures = every(c.picturePeriod, 4, c.jitter);
    const PacedRun run = simulate(pictures, c.timerPeriod, 4, c.frame, c.ticking);
    for (double arrived : pictures) {
      const bool shown = std::any_of(run.presents.begin(), run.presents.end(), [&](double at) {
        return at >= arrived && at <= arrived + c.frame + 1e-9;
      });
      EXPECT_TRUE(shown) << "the picture of " << arrived << " s never reached the screen";
    }
  }
}

// While a camera's pictures come, each makes a frame of its own and the display links tick at
// those frames, not at frames of theirs in between; once the pictures stop, the links tick at
// the display's cadence again.
TEST(FramePacerTest, WhilePicturesComeTheLinksTickAtTheirFrames) {
  constexpr double kThirty = 1.0 / 30;
  const std::vector<double> pictures = every(0.04, 2, 0.003);
  const PacedRun run = simulate(pictures, 0, 4, kThirty, true);
  const auto presentsWithin = [&](double from, double to) {
    return std::count_if(run.presents.begin(), run.presents.end(),
                         [&](double at) { return at >= from && at < to; });
  };
  EXPECT_EQ(run.picturesShown, int(pictures.size())) << "no two pictures share a frame";
  EXPECT_NEAR(double(presentsWithin(0.2, 1.8)), 1.6 * 25, 1) << "a frame a picture";
  EXPECT_NEAR(double(presentsWithin(2.2, 3.8)), 1.6 * 30, 1) << "the cadence once they stop";
  // Asleep between two pictures: woken by each picture, by little else (the first few find
  // the frames on the display's cadence; frames of the links' own would double the wakes).
  const PacedRun previewOnly = simulate(pictures, 0, 2, kThirty, true);
  EXPECT_LE(previewOnly.wakeups, int(pictures.size()) * 6 / 5);
}

// While pictures come, timed work between two of them waits for the next one, two frames at most,
// and runs in its turn instead of waking the loop on its own; once they stop, it runs on time.
TEST(FramePacerTest, WhilePicturesComeTimedWorkRunsInTheirTurns) {
  constexpr double kThirty = 1.0 / 30;
  const std::vector<double> pictures = every(0.04, 4, 0.003);
  const PacedRun alone = simulate(pictures, 0, 4, kThirty, true);
  const PacedRun withTimer = simulate(pictures, 0.1, 4, kThirty, true);
  EXPECT_EQ(withTimer.picturesShown, int(pictures.size()));
  EXPECT_NEAR(double(withTimer.timedRuns), 40, 1) << "the timer keeps its rate";
  EXPECT_LE(withTimer.latestRun, 2 * kThirty + 1e-9);
  EXPECT_LE(withTimer.wakeups - alone.wakeups, 40 / 10) << "the runs share the pictures' turns";

  const PacedRun noPictures = simulate({}, 0.1, 4, kThirty, true);
  EXPECT_LE(noPictures.latestRun, 1e-9);
}

// Presents never come closer than the display's cadence, however often something asks; a
// window where nothing moves neither presents nor wakes more than its longest sleep allows.
TEST(FramePacerTest, PresentsKeepToTheCadenceAndAnIdleWindowSleeps) {
  const PacedRun flood = simulate(every(0.001, 2), 0, 2);
  ASSERT_FALSE(flood.presents.empty());
  for (size_t i = 1; i < flood.presents.size(); ++i)
    EXPECT_GE(flood.presents[i] - flood.presents[i - 1], kFrame - 1e-9) << "present " << i;
  EXPECT_GE(flood.presents.size(), 2 * 60 * 9 / 10u) << "the cadence is kept, not halved";

  const PacedRun idle = simulate({}, 0, 10);
  EXPECT_TRUE(idle.presents.empty());
  EXPECT_LE(idle.wakeups, static_cast<int>(std::ceil(10 / kLongest)));
}

}  // namespace
}  // namespace host
