#pragma once

#include <functional>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"

// Notification shortcuts on the default centre. The posters may be called from any thread:
// they return at once and the notification goes out on the main thread.
class ZNNotificationHelper {
 public:
  static void postNotification(std::string name, const void* object);
  static void postNotification(std::string name, const void* object, base::Value userInfo);
  // `observer` observes `name` from any sender with `handler`.
  static void registerNotification(const void* observer,
                                   std::string name,
                                   base::NotificationCenter::Callback handler);
  static void unregisterNotification(const void* observer, const std::string& name);
  static void unregsiterAllNotifications(const void* observer);
};
