// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>

// Every interval and time-out of the station client in one place. The defaults are the working
// values; tests run the same code on a scaled clock (scaled(0.1) makes everything ten times
// faster) so that reconnections and polls take milliseconds.
struct StationTiming {
    using Ms = std::chrono::milliseconds;

    Ms poll{3'000};                  // poll of every paired station
    Ms liveTimeout{4'000};           // GET /api/live
    Ms requestTimeout{6'000};        // hello, pair, alerts, unpair, star, tune
    Ms longTimeout{10'000};          // history and clips
    Ms alertInterval{20'000};        // alerts are fetched when more than this has passed
    Ms debugListenDelay{1'000};      // SONDRELIX_DEBUG_STATION_LISTEN after start()
    Ms resolveLimit{8'000};          // a DNS-SD resolution and its connection check
    Ms streamIdle{15'000};           // longest silence of the stream before it counts as lost
    Ms streamLifetime{604'800'000};  // a stream is renewed after 7 days
    Ms retryStep{1'500};             // reconnection delay grows by this per failed attempt...
    Ms retryMax{10'000};             // ...up to this
    Ms rateInterval{2'000};          // data-rate measurement
    Ms spectrumInterval{50};         // spectrum published at most this often
    Ms tuneDelay{60};                // a tuning request waits for this pause in changes
    Ms audioRetry{2'000};            // a sound output without sound is tried again after this

    // The delay before reconnection attempt `retries` (1 for the first).
    Ms retryDelay(int retries) const {
        return std::min(retryMax, Ms(retryStep.count() * std::max(retries, 1)));
    }

    // Every value multiplied by `factor` (at least 1 ms each).
    StationTiming scaled(double factor) const {
        StationTiming t = *this;
        for (Ms* value :
             {&t.poll, &t.liveTimeout, &t.requestTimeout, &t.longTimeout, &t.alertInterval,
              &t.debugListenDelay, &t.resolveLimit, &t.streamIdle, &t.streamLifetime, &t.retryStep,
              &t.retryMax, &t.rateInterval, &t.spectrumInterval, &t.tuneDelay, &t.audioRetry}) {
            *value = Ms(
                std::max<long long>(1, std::llround(static_cast<double>(value->count()) * factor)));
        }
        return t;
    }
};
