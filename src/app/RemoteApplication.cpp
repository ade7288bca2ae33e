/*
 * Counts each remote-control call and otherwise ignores the event.
 */
#include "app/RemoteApplication.h"

void RemoteApplication::remoteControlReceivedWithEvent(int64_t type, int64_t subtype) {
  ++received_;
  if (type == kEventTypeRemoteControl)
    (void)subtype;  // accepted and dropped
}
