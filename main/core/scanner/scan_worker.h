// SPDX-License-Identifier: MIT
#pragma once

// The scan thread ("Scanner"): once the stream has delivered its first samples and a warm-up has
// passed, sweeps the hop plan again and again, retuning the receiver hop by hop, draining what was
// sampled before the retune, collecting up to `averages` frames of fftSize complex points per hop
// (waiting at most 0.25 s), and handing them to the client for analysis; after the last hop of an
// uninterrupted sweep it asks the client to close the sweep. A hop that got no frames, or during
// which the receiver reported a disturbance, is not analysed: the client hears that nothing of
// it was observed. No Qt, so the thread's start and
// stop can be checked under ThreadSanitizer with the receiver library.
//
// Threads: start() and stop() on the owner's thread; everything the client is called with runs on
// the scan thread. stop() clears the running flag and joins: the loop notices it between hops,
// within 1 ms while waiting for samples, or after the analysis in progress.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/scanner/scan_radio.h"

class ScanWorker {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // Copies the hop plan (tuned frequencies in sweep order) for the next sweep and notes the
        // sweep's start. An empty plan makes the thread idle for 50 ms.
        virtual std::vector<double> beginSweep() = 0;
        // The receiver was just retuned to this hop.
        virtual void hopTuned(double centreHz) = 0;
        // `frames` consecutive frames of fftSize interleaved pairs were collected for this hop.
        virtual void analyseHop(const float* iq, unsigned frames, double centreHz) = 0;
        // Nothing of this hop was observed in this sweep: no frames came, or the receiver could
        // not vouch for them (lost samples, a stream restart, a retune that could not wait).
        virtual void hopUnobserved(double centreHz) = 0;
        // Every hop of the sweep was measured without a stop.
        virtual void finishSweep() = 0;
    };

    static constexpr double kHopWaitS = 0.25;
    static constexpr double kWarmUpWaitS = 2.0;  // longest wait for the warm-up's samples
    static constexpr std::size_t kDrainChunk = 65536;

    // warmUpFloats: floats of the stream read and dropped before the first retune of a run.
    ScanWorker(Client& client, int fftSize, int averages, std::size_t warmUpFloats = 0);
    ~ScanWorker();  // stops

    ScanWorker(const ScanWorker&) = delete;
    ScanWorker& operator=(const ScanWorker&) = delete;

    // The receiver the thread reads; change only while the thread is not running. nullptr is
    // allowed: start() then refuses.
    void setRadio(std::shared_ptr<ScanRadio> radio);

    // Starts the thread unless one runs or no radio is set; true when a thread runs afterwards.
    bool start();
    // Clears the running flag and waits for the thread to end. Without a thread it only clears.
    void stop();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

private:
    void loop();
    // Before the first retune of a run: waits until the stream has delivered one hop's frames
    // (or one hop's wait has passed, or the thread is stopped).
    void awaitStream(ScanRadio& radio);
    // Collects frames for the current hop; returns how many.
    unsigned collect(ScanRadio& radio);
    // Reads and drops up to `floats` floats, waiting for them until `deadline` (or a stop).
    void skip(ScanRadio& radio, std::size_t floats, std::chrono::steady_clock::time_point deadline);

    Client& m_client;
    const int m_fftSize;
    const int m_averages;
    const std::size_t m_warmUpFloats;
    std::shared_ptr<ScanRadio> m_radio;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::vector<float> m_frames;  // averages x 2 x fftSize floats
    std::vector<float> m_drain;
};
