// SPDX-License-Identifier: MIT
#include "msi_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = "[msi2500] ";
// Longest line written; longer messages are cut (the newline is kept).
constexpr size_t kLineBytes = 512;

}  // namespace

extern "C" {

void msi_log(int debug_level, int level, const char* fmt, ...) {
    if (debug_level < level || fmt == nullptr) {
        return;
    }
    char line[kLineBytes];
    const size_t prefix = sizeof(kPrefix) - 1;
    std::memcpy(line, kPrefix, prefix);
    // Numbers in the log ("agc: rms -31.5 ...") read the same under any locale the program has
    // set (a Qt application adopts the user's, where "%.1f" could give "-31,5").
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = cLocale != static_cast<locale_t>(0) ? uselocale(cLocale) : nullptr;
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(line + prefix, sizeof(line) - prefix - 1, fmt, args);
    va_end(args);
    if (previous != nullptr) {
        uselocale(previous);
    }
    if (n < 0) {
        return;
    }
    size_t len = prefix + std::min<size_t>(static_cast<size_t>(n), sizeof(line) - prefix - 2);
    line[len++] = '\n';
    // One write(2) per line so that lines of the USB thread and the caller do not interleave.
    // The caller's errno is kept: a log line must not change what a failing call reports.
    const int savedErrno = errno;
    size_t done = 0;
    while (done < len) {
        const ssize_t w = ::write(STDERR_FILENO, line + done, len - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            break;
        }
        done += static_cast<size_t>(w);
    }
    errno = savedErrno;
}

int msi_log_level_from_env(void) {
    const char* text = std::getenv("MSI_DEBUG");
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < 0) {
        return 0;
    }
    return v > 100 ? 100 : static_cast<int>(v);
}

}  // extern "C"
