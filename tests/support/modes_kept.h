#pragma once
// Files and folders whose modes leave writing out are refused to every user
// but the superuser, who passes over modes (CAP_DAC_OVERRIDE); tests often
// run as the superuser in a container. While a ModesKept lives, the calling
// thread sets that right aside and meets modes as any user does. Only the
// calling thread: work it hands to other threads still passes over them.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class ModesKept {
public:
    ModesKept()
    {
        if (::syscall(SYS_capget, &header_, sets_) != 0) return;
        const unsigned bit = 1u << CAP_DAC_OVERRIDE;
        if ((sets_[0].effective & bit) == 0) return;
        __user_cap_data_struct without[2] = {sets_[0], sets_[1]};
        without[0].effective &= ~bit;
        dropped_ = ::syscall(SYS_capset, &header_, without) == 0;
    }
    ~ModesKept()
    {
        if (dropped_) ::syscall(SYS_capset, &header_, sets_);
    }
    ModesKept(const ModesKept&) = delete;
    ModesKept& operator=(const ModesKept&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets_[2]{};
    bool dropped_ = false;
};
