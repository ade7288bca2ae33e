// Pasting 16 MB into the room title's field on the prepare screen's top bar: how long the main
// thread spends on it (the paste, then the layout and drawing of the next frame), and how much
// more resident memory the process keeps afterwards, once the pasteboard has let go of the
// text. BM_PasteIntoAnUnboundedField is the same field without its bound, as the title's field
// was before a paste was held to it.
//
// Measured on the development machine (release build with checks, loaded by other builds;
// each case run alone with --benchmark_filter):
//                                  main thread   memory kept   title
//   a short title (12 characters)       80 ms        0 MB       12 units
//   16 MB into the room title           17 ms      0.5 MB        0 units (refused)
//   16 MB into the field unbounded    1531 ms     16.2 MB    16.8 M units
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/base/Memory.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "prepare/ZunoPrepareTopView.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZunoTestEnvironment.h"

namespace {

constexpr size_t kPastedBytes = 16u << 20;

void pasteIntoTheTitle(benchmark::State& state, bool bounded, size_t pastedBytes = kPastedBytes) {
  base::RunLoop::main().bindToCurrentThread();
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::KeyWindow;
  ZunoTestEnvironment env(options);
  auto window = env.window();
  auto top = ZunoPrepareTopView::make();
  top->setFrame({0, 20, 375, 52});
  window->addSubview(top);
  auto field = top->liveTitleField();
  if (!bounded)
    field->setMaxLength(0);
  ui::Keyboard::shared().setCurrentInputModePrimaryLanguage("en-US");
  field->becomeFirstResponder();
  window->layoutIfNeeded();
  window->snapshotImage(2);
  // The allocator keeps some of a text this large once it is freed, paste or not: that is in
  // the figure before the paste too.
  ui::Pasteboard::general().setString(std::string(pastedBytes, 'x'));
  ui::Pasteboard::general().setString("");
  base::Memory::returnFreeMemory();
  const double before = testsupport::residentMegabytes();
  for (auto _ : state) {
    state.PauseTiming();
    field->setText("");
    ui::Pasteboard::general().setString(std::string(pastedBytes, 'x'));
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    window->sendKeyCommand(ui::KeyCommand::Paste);
    window->layoutIfNeeded();
    window->snapshotImage(2);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  ui::Pasteboard::general().setString("");
  base::Memory::returnFreeMemory();
  state.counters["title_units"] = double(base::Text::utf16Length(field->text()));
  state.counters["kept_MB"] = testsupport::residentMegabytes() - before;
}

void BM_PasteIntoTheRoomTitle(benchmark::State& state) {
  pasteIntoTheTitle(state, true);
}
BENCHMARK(BM_PasteIntoTheRoomTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// What any paste costs: twelve characters, within the bound.
void BM_PasteAShortTitle(benchmark::State& state) {
  pasteIntoTheTitle(state, true, 12);
}
BENCHMARK(BM_PasteAShortTitle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PasteIntoAnUnboundedField(benchmark::State& state) {
  pasteIntoTheTitle(state, false);
}
BENCHMARK(BM_PasteIntoAnUnboundedField)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
