/*
 * Keeps the shared session's route behind a mutex, and turns each report from the route source
 * into a stored route plus a posted notification.
 */
#include "platform/media/AudioSession.h"

#include "platform/base/NotificationCenter.h"

namespace media {

AudioSession& AudioSession::shared() {
  static AudioSession session;
  return session;
}

void AudioSession::setRouteSource(std::shared_ptr<AudioRouteSource> source) {
  std::shared_ptr<AudioRouteSource> old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(source_);
    source_ = source;
    route_ = AudioRoute::Speaker;
  }
  // The old source is stopped after the lock is released, so a report it makes while stopping can
  // still take the lock in routeChanged.
  if (old)
    old->stop();
  if (source)
    source->start(
        [this](AudioRouteChangeReason reason, AudioRoute route) { routeChanged(reason, route); });
}

AudioRoute AudioSession::currentRoute() const {
  std::lock_guard lock(mutex_);
  return route_;
}

void AudioSession::routeChanged(AudioRouteChangeReason reason, AudioRoute route) {
  {
    std::lock_guard lock(mutex_);
    route_ = route;
  }
  // Posting runs unlocked, so listeners may call currentRoute() from the notification.
  base::Value info =
      base::Value::dictionary({{kRouteChangeReasonKey, base::Value(static_cast<int64_t>(reason))}});
  base::NotificationCenter::defaultCenter().post(kRouteChangeNotification, this, std::move(info));
}

}  // namespace media
