#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

// For as long as it lives, the calling thread meets file permissions as any user does: a
// process running as root gives up the powers that let it read, enter and write past a file's
// or folder's mode (they come back at the end). A folder of mode 000 then refuses this thread
// as it refuses the anchor's app, while the rest of the home (0700, the process's own) stays
// open. Linux keeps these powers per thread, so the process's other threads keep theirs.
// Outside root nothing changes: permissions bite there anyway.
class WithoutFilePowers {
 public:
  WithoutFilePowers() {
    if (syscall(SYS_capget, &header_, saved_) != 0)
      return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~kFilePowers;
    dropped_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutFilePowers() {
    if (dropped_)
      syscall(SYS_capset, &header_, saved_);
  }
  WithoutFilePowers(const WithoutFilePowers&) = delete;
  WithoutFilePowers& operator=(const WithoutFilePowers&) = delete;

 private:
  static constexpr uint32_t kFilePowers =
      (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool dropped_ = false;
};

}  // namespace testsupport
