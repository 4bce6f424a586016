// SPDX-License-Identifier: MIT
#include "file_size_limit.h"

#include <csignal>

namespace testsupport {

// Ignores SIGXFSZ before lowering the limit, and the destructor restores the two in reverse, so
// the signal's default action cannot end the process in between. Only the soft limit moves, so it
// can be raised again without privileges.
FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0) {
        return;
    }
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    m_changed = true;
    rlimit lowered = m_previous;
    lowered.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (!m_changed) {
        return;
    }
    if (m_active) {
        setrlimit(RLIMIT_FSIZE, &m_previous);
    }
    std::signal(SIGXFSZ, m_previousHandler == SIG_ERR ? SIG_DFL : m_previousHandler);
}

}  // namespace testsupport
