// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "core/radio/demod_mode.h"

// The state of a listening session and its text.
struct RemoteListenerState {
    enum class Kind { Connecting, Reconnecting, Ended, Listening };
    Kind kind = Kind::Connecting;
    QString text = QStringLiteral("Connecting");  // empty for Listening

    static RemoteListenerState connecting(QString text) {
        return {Kind::Connecting, std::move(text)};
    }
    static RemoteListenerState reconnecting(QString text) {
        return {Kind::Reconnecting, std::move(text)};
    }
    static RemoteListenerState ended(QString text) { return {Kind::Ended, std::move(text)}; }
    static RemoteListenerState listening() { return {Kind::Listening, {}}; }

    bool isListening() const { return kind == Kind::Listening; }
    bool isEnded() const { return kind == Kind::Ended; }
    friend bool operator==(const RemoteListenerState&, const RemoteListenerState&) = default;
};

// The station's last status report.
struct RemoteStatus {
    double freq = 0.0;  // Hz
    DemodMode mode = DemodMode::nfm;
    double bandwidth = 12'500.0;  // Hz
    double centre = 0.0;          // Hz, the centre of the station's capture
    double rate = 2'400'000.0;    // samples per second of the station's capture
    double power = -150.0;        // dBFS of the channel
    bool squelchOpen = true;
    QString band;
    QStringList listeners;
    QString receiver;
    std::int64_t lost = 0;

    friend bool operator==(const RemoteStatus&, const RemoteStatus&) = default;
};

// How far a view's copy of a listener's waterfall goes: the rows received and the times the
// picture was cleared or moved sideways to follow a retune (WaterfallBuffer::pushed(), moves()).
struct RemoteWaterfallMark {
    std::uint64_t rows = 0;
    std::uint64_t moves = 0;
    friend bool operator==(const RemoteWaterfallMark&, const RemoteWaterfallMark&) = default;
};

// What an I/Q recording keeps: the listened channel (240 kHz, 16-bit pairs) or everything the
// station's receiver captures (2.4 MHz, 8-bit pairs).
enum class RemoteIQKind { Narrow, Wide };

inline QString iqKindText(RemoteIQKind kind) {
    return kind == RemoteIQKind::Wide ? QStringLiteral("wide") : QStringLiteral("narrow");
}
