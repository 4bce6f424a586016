// SPDX-License-Identifier: MIT
// The real radio engine on one emulated receiver, and its scan started and paused as a user
// does it from the header, for screens that must follow the scan (a row "on air" only while the
// scan runs). Header-only, for tests that link the engine and the emulator.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/scanner/scan_time.h"
#include "msi_emulator.h"

namespace scantest {

// A radio engine over one emulated receiver, with no sound output and no hot-plug monitor. The
// emulator is reset before and after.
class EmulatedRadio {
public:
    EmulatedRadio() : m_engine(environment()) { m_engine.refreshDevices(); }
    ~EmulatedRadio() {
        m_engine.stop();
        msiemu::reset();
    }
    EmulatedRadio(const EmulatedRadio&) = delete;
    EmulatedRadio& operator=(const EmulatedRadio&) = delete;

    RadioEngine& engine() { return m_engine; }

private:
    static RadioEngine::Environment environment() {
        msiemu::reset();
        msiemu::addDevice({});
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        return env;
    }

    RadioEngine m_engine;
};

// The rows of a list heard last and heard first, by when each was last heard.
struct HeardRows {
    int latest = 0;
    int earliest = 0;
};

inline HeardRows latestAndEarliest(int rowCount, const std::function<Timestamp(int)>& lastHeard) {
    HeardRows rows;
    for (int i = 1; i < rowCount; ++i) {
        if (secondsBetween(lastHeard(rows.latest), lastHeard(i)) > 0) {
            rows.latest = i;
        }
        if (secondsBetween(lastHeard(i), lastHeard(rows.earliest)) > 0) {
            rows.earliest = i;
        }
    }
    return rows;
}

// Steps the scan through idle, scanning, stopped and scanning again with the header's Start and
// Pause, and at each step, once the events are handled, expects the row heard last marked on the
// air only while the scan runs and the row heard long before never. `onAir(true)` says whether
// the row heard last shows the mark now, `onAir(false)` the row heard long before; nullopt: the
// row is not in the list.
inline void expectOnAirOnlyWhileScanning(RadioEngine& radio,
                                         const std::function<std::optional<bool>(bool)>& onAir) {
    const struct {
        const char* name;
        bool scanning;
    } steps[] = {
        {"idle",     false},
        {"scanning", true },
        {"stopped",  false},
        {"again",    true },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if ((radio.activity() == Activity::scanning) != step.scanning) {
            radio.toggleScan();
        }
        ASSERT_EQ(radio.activity(), step.scanning ? Activity::scanning : Activity::idle);
        QCoreApplication::processEvents();
        const std::optional<bool> recent = onAir(true);
        const std::optional<bool> old = onAir(false);
        ASSERT_TRUE(recent.has_value()) << "the row heard last is listed";
        ASSERT_TRUE(old.has_value()) << "the row heard long before is listed";
        EXPECT_EQ(*recent, step.scanning);
        EXPECT_FALSE(*old) << "heard long before";
    }
}

}  // namespace scantest
