#include "app/ZunoAppMain.h"

#include <memory>

#include "app/RemoteApplication.h"
#include "app/ZunoAppDelegate.h"

int ZunoAppMain::run(const host::Options& options) {
  auto& app = ui::Application::makeShared<RemoteApplication>();
  app.setDelegate(std::make_shared<ZunoAppDelegate>());
  return host::run(app, options);
}
