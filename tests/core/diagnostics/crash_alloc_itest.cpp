// SPDX-License-Identifier: MIT
// The signal handler must not allocate: the heap may be what crashed. This program replaces
// malloc and its relatives; once armed, just before the crash, every call writes a mark into a
// file, and the parent checks that the file stayed empty while the handler left its record.

#include <atomic>
#include <csignal>
#include <cstddef>

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/diagnostics/crash_reporter.h"
#include "crash_child.h"
#include "scoped_env.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<int> g_markFd{-1};

void markAllocation() {
    const int fd = g_markFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, "A", 1);
    }
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
    markAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    markAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    markAllocation();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    markAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    markAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    markAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}

namespace {

using crashtest::Crash;

struct Case {
    const char* name;
    Crash crash;
    int signal;
};

class HandlerAllocates : public ::testing::TestWithParam<Case> {};

TEST_P(HandlerAllocates, Nothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: the path must not depend on the run.
    const std::string marks = (CrashReporter::folder() + QStringLiteral("/allocations-")
                               + QString::fromLatin1(GetParam().name))
                                  .toStdString();
    const QString pending = CrashReporter::pendingPath();
    QFile::remove(pending);
    QFile::remove(QString::fromStdString(marks));

    EXPECT_EXIT(
        {
            CrashReporter::install();
            const int fd = ::open(marks.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            g_markFd.store(fd);  // armed: from here on every allocation leaves a mark
            crashtest::crash(GetParam().crash);
        },
        ::testing::KilledBySignal(GetParam().signal), "");

    EXPECT_TRUE(readWholeFile(pending).value_or(QByteArray()).contains("Signal "));
    const auto written = readWholeFile(QString::fromStdString(marks));
    ASSERT_TRUE(written.has_value()) << "the child never armed the counter";
    EXPECT_EQ(written->size(), 0) << "allocations in the crash path: " << written->size();
    QFile::remove(pending);
    QFile::remove(QString::fromStdString(marks));
}

INSTANTIATE_TEST_SUITE_P(Crashes, HandlerAllocates,
                         ::testing::Values(Case{"NullWrite", Crash::nullWrite, SIGSEGV},
                                           Case{"StackOverflow", Crash::stackOverflow, SIGSEGV},
                                           Case{"Abort", Crash::abortCall, SIGABRT}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counter itself works: an allocation after arming leaves a mark.
TEST(AllocationCounter, SeesAnAllocation) {
    testsupport::TempDir dir;
    const std::string marks = dir.file("allocations");
    const int fd = ::open(marks.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    g_markFd.store(fd);
    void* volatile p = std::malloc(24);
    g_markFd.store(-1);
    std::free(p);
    ::close(fd);
    EXPECT_GE(readWholeFile(QString::fromStdString(marks))->size(), 1);
}

}  // namespace
