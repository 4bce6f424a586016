// SPDX-License-Identifier: MIT
#include "conditions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

std::optional<std::string> smallFilesystem() {
    const char* folder = std::getenv("SONDRELIX_SMALL_FS");
    // A variable that is set but empty counts as unset.
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    return std::string(folder);
}

bool noSoundServer() {
    const char* flag = std::getenv("SONDRELIX_NO_SOUND_SERVER");
    return flag != nullptr && *flag != '\0';
}

std::optional<std::uint64_t> freeBytes(const std::string& path) {
    struct statvfs info {};
    if (statvfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts blocks of f_frsize bytes that an unprivileged process may still use; the
    // cast widens the product to 64 bits.
    return std::uint64_t(info.f_bavail) * info.f_frsize;
}

std::optional<std::uint64_t> fillFilesystem(const std::string& folder, std::uint64_t leaveBytes) {
    const std::string filler = folder + "/filler";
    // O_APPEND lets a second call go on from an existing filler. The file is left in place, since
    // removing it would give the space back.
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::nullopt;
    }
    const std::vector<char> page(4096, '\0');
    bool ok = true;
    for (;;) {
        const auto left = freeBytes(folder);
        if (!left) {
            ok = false;
            break;
        }
        if (*left <= leaveBytes) {
            break;
        }
        // Free space is read again on each turn, and the last chunk is cut to fit. On tmpfs with
        // 4096 bytes free and 1000 to leave, it writes 3096, which takes the whole page, and the
        // next turn stops at 0.
        const std::uint64_t chunk = std::min<std::uint64_t>(*left - leaveBytes, page.size());
        // A short write counts as a failure too.
        if (::write(fd, page.data(), chunk) != ssize_t(chunk)) {
            ok = false;
            break;
        }
    }
    ::fsync(fd);
    ::close(fd);
    if (!ok) {
        return std::nullopt;
    }
    return freeBytes(folder);
}

bool fileModesBind() {
    char name[] = "/tmp/sondrelix-mode-probe-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    ::chmod(name, 0);
    // The mode is checked when a file is opened, so only a fresh open after the chmod tells
    // whether it binds.
    const int probe = ::open(name, O_RDONLY | O_CLOEXEC);
    const bool binds = probe < 0;
    if (probe >= 0) {
        ::close(probe);
    }
    ::unlink(name);
    return binds;
}

bool realtimeRefused() {
    // Asked of a thread of its own: this one's policy stays as it is.
    bool refused = false;
    std::thread probe([&refused] {
        sched_param param{};
        // The lowest real-time priority is asked for, so that a refusal speaks of the policy and
        // not of too high a priority.
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0;
    });
    // The join also makes the probe's write to `refused` visible here.
    probe.join();
    return refused;
}

bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace testsupport
