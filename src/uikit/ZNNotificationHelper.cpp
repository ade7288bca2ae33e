/*
 * Wraps the default notification centre. Posting copies its arguments into a block queued on the
 * main dispatch queue, so it returns before any observer runs. Registering and removing call the
 * centre at once, on the calling thread.
 */
#include "uikit/ZNNotificationHelper.h"

#include "platform/base/DispatchQueue.h"

// Same queued path as the three-argument form, with an empty base::Value as the user info.
void ZNNotificationHelper::postNotification(std::string name, const void* object) {
  postNotification(std::move(name), object, base::Value());
}

void ZNNotificationHelper::postNotification(std::string name,
                                            const void* object,
                                            base::Value userInfo) {
  base::DispatchQueue::main()->async(
      [name = std::move(name), object, userInfo = std::move(userInfo)] {
        base::NotificationCenter::defaultCenter().post(name, object, userInfo);
      });
}

void ZNNotificationHelper::registerNotification(const void* observer,
                                                std::string name,
                                                base::NotificationCenter::Callback handler) {
  // The null argument sits in the sender position, so the observer is not tied to one object.
  base::NotificationCenter::defaultCenter().addObserver(observer, std::move(name), nullptr,
                                                        std::move(handler));
}

void ZNNotificationHelper::unregisterNotification(const void* observer, const std::string& name) {
  // Removes only this observer's registration for this name; its other names stay registered.
  base::NotificationCenter::defaultCenter().removeObserver(observer, name);
}

void ZNNotificationHelper::unregsiterAllNotifications(const void* observer) {
  // Drops every registration the observer holds, whatever the name.
  base::NotificationCenter::defaultCenter().removeObserver(observer);
}
