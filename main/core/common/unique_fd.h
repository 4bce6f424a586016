// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

#include <unistd.h>

// One open file descriptor and the duty to close it: closed when the owner goes, is reset or is
// given another one. Move-only, so a descriptor handed on through queues and early returns is
// closed exactly once. -1 means none.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

    // Hands the descriptor over without closing it; the owner is then empty.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the descriptor held, if any, and takes `fd` instead.
    void reset(int fd = -1) {
        const int old = std::exchange(m_fd, fd);
        if (old >= 0 && old != fd) {
            ::close(old);
        }
    }

private:
    int m_fd = -1;
};
