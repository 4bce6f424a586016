// SPDX-License-Identifier: MIT
#include "core/signal/aircraft_tracker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include <pthread.h>

#include "td_ring.h"

namespace {

// Turns I/Q samples into a table of aircraft. The loop in run() pulls blocks from the feed into
// the demodulator, whose callback gives each message to handle(); that updates the sender's record
// and, for position messages, lets locate() decide whether the new fix is believable. The owner
// reads copies through snapshot(), which also removes expired records. The table is shared under a
// lock, while the feed can be replaced only with the thread stopped and so needs none.
constexpr double kEarthDiameterKm = 12742.0;
constexpr double kMaxSpeedKmPerS = 0.35;  // 1,260 km/h: faster than any airliner
constexpr double kJumpMarginKm = 2.0;
constexpr double kTrailStepKm = 0.2;
// Serves twice: a fix younger than this lets a single frame be decoded near it, and a longer gap
// between fixes breaks the trail.
constexpr auto kLocalWindow = std::chrono::seconds(30);
constexpr auto kPairWindow = std::chrono::seconds(10);

double seconds(Aircraft::Date::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

QString Aircraft::hex() const {
    return QStringLiteral("%1").arg(icao & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QString Aircraft::name() const {
    return callsign && !callsign->isEmpty() ? *callsign : hex();
}

AircraftTracker::AircraftTracker(Clock clock) : m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] { return std::chrono::system_clock::now(); };
    }
    // The tracker outlives its demodulator's use: the closure can hold it plainly.
    m_demod.onMessage = [this](const ModeS::Bytes& message, float level) {
        handle(message, level);
    };
}

AircraftTracker::~AircraftTracker() {
    stop();
}

void AircraftTracker::setRing(td_ring* ring) {
    if (!ring) {
        setFeed({});
        return;
    }
    // Checking first leaves a partial block in the ring; a short read would take samples that
    // run() then never processes. The ring is held by plain pointer and must outlive its use by
    // the thread.
    setFeed([ring](float* dst, size_t count) {
        if (td_ring_available(ring) < count) {
            return false;
        }
        return td_ring_read(ring, dst, count) == count;
    });
}

void AircraftTracker::setFeed(Feed feed) {
    if (!isRunning()) {
        m_feed = std::move(feed);
    }
}

void AircraftTracker::start() {
    if (isRunning() || !m_feed) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        // Set before the thread exists, so its first message is already measured against this
        // start.
        m_watchStart = m_clock();
    }
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void AircraftTracker::stop() {
    if (!isRunning()) {
        return;
    }
    // Cleared before the join, because run() rereads the flag only between blocks or naps. After
    // the join the thread is no longer joinable, which is what lets start() and setFeed() work
    // again.
    m_running = false;
    m_thread.join();
}

void AircraftTracker::run() {
    pthread_setname_np(pthread_self(), "ADS-B");
    std::vector<float> block(kBlockFloats);
    while (m_running.load()) {
        if (m_feed(block.data(), block.size())) {
            // The demodulator counts I/Q pairs, not floats: 120,000 floats are 60,000 pairs.
            m_demod.process(block.data(), block.size() / 2);
        } else {
            std::this_thread::sleep_for(kIdleSleep);
        }
    }
}

double AircraftTracker::distanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRad = std::numbers::pi / 180.0;
    const double dLat = (lat2 - lat1) * kRad;
    const double dLon = (lon2 - lon1) * kRad;
    const double s1 = std::sin(dLat / 2.0);
    const double s2 = std::sin(dLon / 2.0);
    const double a = s1 * s1 + std::cos(lat1 * kRad) * std::cos(lat2 * kRad) * s2 * s2;
    // The Earth's diameter stands for twice the radius in the haversine formula. One degree of
    // latitude gives a half angle of 0.00873 rad, so about 111.2 km.
    return kEarthDiameterKm * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

void AircraftTracker::handle(std::span<const uint8_t> message, float level) {
    const auto decoded = ModeS::decode(message);
    if (!decoded) {
        return;
    }
    const Aircraft::Date now = m_clock();
    // Held to the end of the function, so locate() runs under it too and a snapshot can't catch a
    // record half updated.
    std::lock_guard lock(m_lock);
    m_messages += 1;
    auto found = m_planes.find(decoded->icao);
    // Expired, as a snapshot would have found it: every aircraft comes back the same way after a
    // stop, whenever the first snapshot after it is taken.
    if (found != m_planes.end() && found->second.lastSeen <= now - kExpiry) {
        m_planes.erase(found);
        found = m_planes.end();
    }
    if (found == m_planes.end()) {
        Aircraft fresh;
        fresh.icao = decoded->icao;
        fresh.firstSeen = now;
        fresh.lastSeen = now;
        found = m_planes.emplace(decoded->icao, std::move(fresh)).first;
    }
    Aircraft& plane = found->second;
    plane.lastSeen = now;
    plane.messages += 1;
    // A level of 0 (or anything not above 1e-9) reads -180 dB.
    plane.levelDB = static_cast<float>(20.0 * std::log10(level > 1e-9f ? level : 1e-9));

    if (const auto* id = std::get_if<ModeS::Identity>(&decoded->content)) {
        // A blank identification doesn't erase a call sign learned earlier.
        if (!id->callsign.isEmpty()) {
            plane.callsign = id->callsign;
        }
        plane.category = id->category;
    } else if (const auto* p = std::get_if<ModeS::Position>(&decoded->content)) {
        if (p->altitude) {
            plane.altitude = p->altitude;
        }
        const Aircraft::Frame frame{p->latCPR, p->lonCPR, now};
        (p->odd ? plane.odd : plane.even) = frame;
        locate(plane, p->odd, p->latCPR, p->lonCPR, now);
    } else if (const auto* v = std::get_if<ModeS::Velocity>(&decoded->content)) {
        plane.groundSpeed = v->groundSpeed;
        plane.track = v->track;
        plane.verticalRate = v->verticalRate;
    }
}

void AircraftTracker::locate(Aircraft& plane, bool odd, int lat, int lon, Aircraft::Date now) {
    std::optional<ModeS::LatLon> candidate;
    bool checkJump = true;
    // With a recent fix one frame is enough, resolved near the last position. Without one, both an
    // even and an odd frame are needed.
    if (plane.latitude && plane.longitude && plane.lastPosition
        && now - *plane.lastPosition < kLocalWindow) {
        candidate = ModeS::localPosition(lat, lon, odd, {*plane.latitude, *plane.longitude});
    } else {
        if (!plane.even || !plane.odd) {
            return;
        }
        const auto apart = plane.even->at - plane.odd->at;
        // Either frame may be the newer one, so the difference is bounded on both sides; exactly
        // 10 s apart is already too far.
        if (!(apart < kPairWindow && -apart < kPairWindow)) {
            return;
        }
        candidate = ModeS::globalPosition({plane.even->lat, plane.even->lon},
                                          {plane.odd->lat, plane.odd->lon}, odd);
        if (!candidate) {
            return;
        }
        checkJump = plane.latitude.has_value();
    }
    if (checkJump && plane.latitude && plane.longitude && plane.lastPosition) {
        const double d =
            distanceKm(*plane.latitude, *plane.longitude, candidate->lat, candidate->lon);
        const double t = seconds(now - *plane.lastPosition);
        // Five seconds after the last fix the limit is 0.35 * 5 + 2 = 3.75 km. A rejected
        // candidate leaves lastPosition alone, so the allowance keeps growing, and after 30 s
        // decoding goes back to a frame pair.
        if (!(d <= kMaxSpeedKmPerS * t + kJumpMarginKm)) {
            return;  // implausible jump (or a NaN distance): keep the old fix
        }
    }
    // The fix before lies across a stop, or across half a minute without a fix: the trail
    // breaks rather than join the two with a line no one saw flown.
    const bool unheard =
        plane.lastPosition
        && (*plane.lastPosition < m_watchStart || now - *plane.lastPosition > kLocalWindow);
    plane.latitude = candidate->lat;
    plane.longitude = candidate->lon;
    plane.lastPosition = now;
    const Aircraft::Coordinate point{candidate->lat, candidate->lon, unheard};
    // Moves of up to 0.2 km update the position but add no trail point. A break is recorded
    // whatever the distance, or the gap would be lost.
    if (plane.trail.empty() || unheard
        || distanceKm(plane.trail.back().lat, plane.trail.back().lon, point.lat, point.lon)
               > kTrailStepKm) {
        plane.trail.push_back(point);
        if (plane.trail.size() > Aircraft::kMaxTrail) {
            // Drops from the front, so the newest 400 points remain.
            plane.trail.erase(plane.trail.begin(),
                              plane.trail.end() - static_cast<std::ptrdiff_t>(Aircraft::kMaxTrail));
        }
    }
}

AircraftTracker::Snapshot AircraftTracker::snapshot() {
    const Aircraft::Date cutoff = m_clock() - kExpiry;
    std::lock_guard lock(m_lock);
    Snapshot result;
    for (auto it = m_planes.begin(); it != m_planes.end();) {
        // The same boundary as in handle(): a record exactly 60 s old is expired in both.
        if (it->second.lastSeen <= cutoff) {
            it = m_planes.erase(it);
        } else {
            result.aircraft.push_back(it->second);
            ++it;
        }
    }
    result.messages = m_messages;
    return result;
}
