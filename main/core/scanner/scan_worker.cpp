// SPDX-License-Identifier: MIT
#include "core/scanner/scan_worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <pthread.h>

#include "core/common/whole_number.h"

namespace {

std::chrono::steady_clock::time_point secondsFromNow(double seconds) {
    return std::chrono::steady_clock::now()
           + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

}  // namespace

ScanWorker::ScanWorker(Client& client, int fftSize, int averages, std::size_t warmUpFloats)
    : m_client(client), m_fftSize(fftSize), m_averages(averages), m_warmUpFloats(warmUpFloats) {}

ScanWorker::~ScanWorker() {
    stop();
}

void ScanWorker::setRadio(std::shared_ptr<ScanRadio> radio) {
    if (!m_thread.joinable()) {
        m_radio = std::move(radio);
    }
}

bool ScanWorker::start() {
    if (m_thread.joinable()) {
        return true;
    }
    if (!m_radio || m_fftSize <= 0 || m_averages <= 0) {
        return false;
    }
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "Scanner");
        loop();
    });
    return true;
}

void ScanWorker::stop() {
    m_running.store(false, std::memory_order_release);
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ScanWorker::skip(ScanRadio& radio, std::size_t floats,
                      std::chrono::steady_clock::time_point deadline) {
    while (floats > 0 && std::chrono::steady_clock::now() < deadline && isRunning()) {
        const std::size_t n = radio.read(m_drain.data(), std::min(floats, m_drain.size()));
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        floats -= n;
    }
}

unsigned ScanWorker::collect(ScanRadio& radio) {
    using clock = std::chrono::steady_clock;
    const std::size_t frameFloats = 2 * static_cast<std::size_t>(m_fftSize);

    // Whatever was sampled before the retune is of no use.
    while (radio.available() > 0) {
        if (radio.read(m_drain.data(), m_drain.size()) == 0) {
            break;
        }
    }

    const auto deadline = secondsFromNow(kHopWaitS);
    unsigned frames = 0;
    while (frames < static_cast<unsigned>(m_averages) && clock::now() < deadline && isRunning()) {
        if (radio.available() >= frameFloats) {
            float* slot = m_frames.data() + frames * frameFloats;
            std::size_t got = 0;
            while (got < frameFloats) {
                const std::size_t n = radio.read(slot + got, frameFloats - got);
                if (n == 0) {
                    break;
                }
                got += n;
            }
            if (got == frameFloats) {
                ++frames;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return frames;
}

void ScanWorker::awaitStream(ScanRadio& radio) {
    using clock = std::chrono::steady_clock;
    const std::size_t hopFloats = m_frames.size();
    const auto deadline = secondsFromNow(kHopWaitS);
    while (radio.available() < hopFloats && clock::now() < deadline && isRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ScanWorker::loop() {
    // The worker's buffers are allocated once per run; a hop allocates nothing here (the
    // client's analysis of the hop does: its list of channels, mode texts and new signals).
    m_frames.assign(static_cast<std::size_t>(m_averages) * 2 * m_fftSize, 0.0f);
    m_drain.assign(kDrainChunk, 0.0f);
    ScanRadio& radio = *m_radio;  // fixed while the thread runs

    // The first hop waits for the stream to deliver rather than spending its 0.25 s on the
    // stream's start.
    awaitStream(radio);
    // A warm-up lets the stream run before the first retune: the I/Q correction takes its first
    // estimate after 262,144 pairs and smooths the later ones in, so the first hops would see the
    // receiver's DC and mirror images move under them.
    skip(radio, m_warmUpFloats, secondsFromNow(kWarmUpWaitS));

    while (isRunning()) {
        const std::vector<double> hops = m_client.beginSweep();
        if (hops.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        for (double centre : hops) {
            if (!isRunning()) {
                break;
            }
            // Read before the retune: whatever disturbs the stream from here on may touch the
            // samples this hop collects.
            const std::uint64_t disturbances = radio.disturbances();
            radio.tune(wholeNumber<std::uint64_t>(centre).value_or(0));
            m_client.hopTuned(std::trunc(centre));
            const unsigned frames = collect(radio);
            if (!isRunning()) {
                break;
            }
            // Read again now that the frames are in: the driver and the ring count a disturbance
            // before the samples it concerns can be read, so one that touched these frames shows.
            if (frames > 0 && radio.disturbances() == disturbances) {
                m_client.analyseHop(m_frames.data(), frames, centre);
            } else {
                m_client.hopUnobserved(centre);
            }
        }
        if (isRunning()) {
            m_client.finishSweep();
        }
    }
}
