// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "msi_core.h"
#include "msi_log.h"
#include "scoped_env.h"

namespace {

// Captures what is written to standard error (file descriptor 2) while it lives.
class StderrCapture {
public:
    // Points descriptor 2 at an unnamed temporary file and keeps a duplicate of the old descriptor
    // for restore(), so output is caught however the tested code writes to it.
    StderrCapture() {
        m_file = std::tmpfile();
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    // Restores first, so a test that leaves early through a failed assertion still gives the next
    // one its real standard error. After text() that step does nothing.
    ~StderrCapture() {
        restore();
        std::fclose(m_file);
    }
    // Ends the capture: output written after this call goes to the real standard error. A second
    // call reads the same file again from the start.
    std::string text() {
        restore();
        std::string out;
        // The duplicated descriptors share one file offset, which the captured writes have moved
        // to the end; without the rewind the read would find nothing.
        std::rewind(m_file);
        char buf[1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0) {
            out.append(buf, n);
        }
        return out;
    }

private:
    void restore() {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            // Marks the restore as done, so a later call cannot close a descriptor number that has
            // since been reused.
            m_saved = -1;
        }
    }
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

TEST(DiagnosticLog, PrefixAndLevels) {
    struct Row {
        const char* name;
        int debugLevel;
        int messageLevel;
        const char* expected;
    };
    const Row rows[] = {
        {"off_by_default",        0, 1, ""                                            },
        {"level_one_shown",       1, 1, "[msi2500] write reg 09=28bb85 failed: BUSY\n"},
        {"higher_debug_shows",    3, 1, "[msi2500] write reg 09=28bb85 failed: BUSY\n"},
        {"level_two_hidden_at_1", 1, 2, ""                                            },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StderrCapture cap;
        // A message shows when its level is not above the debug level: 1 passes at 3, 2 is hidden
        // at 1. Neither the prefix nor the newline is passed in, so msi_log must add both.
        msi_log(row.debugLevel, row.messageLevel, "write reg %02x=%06x failed: %s", 9, 0x28BB85,
                "BUSY");
        EXPECT_EQ(cap.text(), row.expected);
    }
}

TEST(DiagnosticLog, NumbersIgnoreTheProcessLocale) {
    // A Qt application adopts the user's locale; the log's "%.1f" must still use a point.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    }
    StderrCapture cap;
    msi_log(1, 1, "agc: rms %.1f peak %.1f dBFS -> gain %d dB", -31.5, -12.25, 44);
    // Put back before the check, so the comma locale does not leak into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(cap.text(), "[msi2500] agc: rms -31.5 peak -12.2 dBFS -> gain 44 dB\n");
}

TEST(DiagnosticLog, LongMessageIsCutButEndsTheLine) {
    StderrCapture cap;
    const std::string big(2000, 'x');
    msi_log(1, 1, "%s", big.c_str());
    const std::string out = cap.text();
    // Must be an ASSERT: back() on an empty string is undefined.
    ASSERT_GT(out.size(), 100u);
    EXPECT_LE(out.size(), 512u);
    EXPECT_EQ(out.rfind("[msi2500] ", 0), 0u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(out.find('\n'), out.size() - 1);
}

TEST(DiagnosticLog, LevelFromEnvironment) {
    struct Row {
        const char* value;  // nullptr: unset
        int level;
    };
    const Row rows[] = {
        {nullptr,          0  },
        {"",               0  },
        {"2",              2  },
        {"1",              1  },
        {"abc",            0  },
        {"-3",             0  },
        {"99999999999999", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "unset");
        testsupport::ScopedEnv env(
            "MSI_DEBUG", row.value ? std::optional<std::string>(row.value) : std::nullopt);
        EXPECT_EQ(msi_log_level_from_env(), row.level);
    }
}

TEST(DiagnosticLog, BlockSequenceMismatchAtLevelTwo) {
    std::vector<int16_t> buffer(2 * 504);
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        msi_core_rx_t rx{};
        msi_core_rx_init(&rx);
        rx.format = 1;
        rx.rate_sps = 2048000;
        rx.debug_level = level;
        rx.buffer = buffer.data();
        rx.buffer_pairs = 504;
        // Sets the tracker by hand to a running stream that expects 0x1F8 = 504. The block's first
        // bytes F8 03 read, low byte first, as 0x3F8 = 1016, hence a diff of 512.
        rx.tracker.synced = 1;
        rx.tracker.expected = 0x1F8;
        msi_core_rx_set_accept(&rx, 1);
        std::vector<uint8_t> block(1024, 0);
        block[0] = 0xF8;
        block[1] = 0x03;  // counter 0x3F8: 512 pairs ahead
        // Created after the set-up, so only what the delivery prints is compared.
        StderrCapture cap;
        msi_core_rx_deliver(&rx, block.data(), block.size());
        EXPECT_EQ(cap.text(),
                  level >= 2 ? "[msi2500] block seq 000003f8 expected 000001f8 (diff 512)\n" : "");
    }
}

}  // namespace
