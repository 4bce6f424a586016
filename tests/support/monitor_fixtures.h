// SPDX-License-Identifier: MIT
#pragma once

// Made-up scan results and aircraft for the monitoring screens' tests, shots and benchmarks.

#include <cmath>
#include <random>
#include <vector>

#include "core/scanner/scan_records.h"
#include "core/signal/aircraft_tracker.h"

namespace monitorfixture {

// `count` confirmed signals spread over `strips` 20 MHz strips (4,000 cells each), seen within
// the last minute of `now`.
inline void scanResults(size_t count, size_t strips, Timestamp now,
                        std::vector<ActiveSignal>* found, std::vector<BandPanorama>* panoramas) {
    // The fixed seed gives the same noise on every run with the same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-112.0f, -100.0f);
    panoramas->clear();
    for (size_t p = 0; p < strips; ++p) {
        // Strips are 20 MHz wide but start 25 MHz apart, leaving gaps of 5 MHz: strip 1 covers 125
        // to 145 MHz.
        const double lower = 100e6 + static_cast<double>(p) * 25e6;
        BandPanorama pano = BandPanorama::make(QStringLiteral("uhfbiz"), static_cast<int>(p),
                                               {lower, lower + 20e6});
        pano.noiseFloor = -105;
        for (float& level : pano.levels) {
            level = noise(rng);
        }
        panoramas->push_back(std::move(pano));
    }
    found->clear();
    for (size_t i = 0; i < count; ++i) {
        // Signals are dealt to the strips in turn, one 12.5 kHz channel higher each round. With 4
        // strips, signal 5 goes to strip 1, 25 kHz above its lower edge. A non-zero count needs at
        // least one strip, and beyond 1,600 signals per strip they would leave its range.
        const BandPanorama& pano = (*panoramas)[i % strips];
        ActiveSignal s;
        s.frequency = pano.range.lower + 12'500.0 * static_cast<double>(1 + i / strips);
        s.presetID = pano.presetID;
        s.mode = (i % 3 == 0) ? DemodMode::am : DemodMode::nfm;
        s.bandwidth = 12'500;
        s.hits = 2 + static_cast<int>(i % 40);
        s.snrDB = 8.0f + static_cast<float>(i % 25);
        s.lastSeen = addSeconds(now, -static_cast<double>(i % 60));
        s.recent = std::vector<bool>(40);
        for (size_t k = 0; k < s.recent.size(); ++k) {
            // Every third entry is a miss, shifted by the signal's index so that neighbouring rows
            // differ.
            s.recent[k] = ((k + i) % 3) != 0;
        }
        s.modeReason = QStringLiteral("Narrow with a steady carrier");
        s.modeConfidence = 0.8;
        found->push_back(std::move(s));
    }
}

// `count` aircraft around 52° N 0° with call signs, altitudes and trails of `trail` points.
inline std::vector<Aircraft> aircraftAround(size_t count, size_t trail, Aircraft::Date now) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> lat(50.5, 53.5);
    std::uniform_real_distribution<double> lon(-2.5, 2.5);
    std::uniform_real_distribution<double> track(0, 360);
    std::vector<Aircraft> list;
    for (size_t i = 0; i < count; ++i) {
        Aircraft a;
        a.icao = 0x400000 + static_cast<uint32_t>(i);
        a.callsign = QStringLiteral("SXL%1").arg(100 + i);
        // Altitudes spread from 3,000 up to at most 40,999.
        a.altitude = 3'000 + static_cast<int>((i * 1'700) % 38'000);
        a.groundSpeed = 180 + static_cast<double>(i % 300);
        a.track = track(rng);
        a.verticalRate = (i % 4 == 0) ? 1'200 : 0;
        const double la = lat(rng);
        const double lo = lon(rng);
        const double rad = *a.track * M_PI / 180.0;
        for (size_t k = 0; k < trail; ++k) {
            // The trail runs from oldest to newest along a straight line behind the aircraft: with
            // 10 points the first lies 0.040 degrees back and the last 0.004. The 1.6 on longitude
            // is close to 1/cos 52°, making up for the shorter degrees of longitude there, so the
            // trail matches the track on the ground.
            const double back = static_cast<double>(trail - k) * 0.004;
            a.trail.push_back({la - back * std::cos(rad), lo - back * std::sin(rad) * 1.6});
        }
        a.latitude = la;
        a.longitude = lo;
        a.lastSeen = now;
        a.messages = 40 + static_cast<int>(i);
        list.push_back(std::move(a));
    }
    return list;
}

}  // namespace monitorfixture
