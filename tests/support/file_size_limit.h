// SPDX-License-Identifier: MIT
#pragma once

#include <sys/resource.h>

namespace testsupport {

// Lowers the largest file this process may write to `bytes` for the life of the object, as a full
// disk would: a write that would pass it writes what fits and the next one fails (EFBIG; the
// SIGXFSZ that comes with it is ignored meanwhile). Affects every thread of the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_changed = false;
    bool m_active = false;
};

}  // namespace testsupport
