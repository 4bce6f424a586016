// SPDX-License-Identifier: MIT
// Emulated MSi2500/MSi001 receivers behind a fake libusb-1.0.
//
// The library defines the libusb functions the driver calls. Linked into a test (target
// msi_emulator) it replaces the real libusb; built as libusb-1.0.so.0 (target
// msi_emulator_shared) it stands in for it at run time through LD_LIBRARY_PATH, reading the scene
// file named by SONDRELIX_EMULATOR_SCENE (see scene_file.cpp for the syntax).
//
// The emulated bus runs in real time: after the start command a receiver produces 1024-byte blocks
// at its programmed sample rate, and transfers complete inside the libusb event-handling calls at
// the pace of the 125 us microframes they cover. Everything here is thread-safe.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "air_traffic.h"

namespace msiemu {

// A scripted flight and where it is at a scene time (the signal generators' types).
using Flight = sondrelix::signals::Flight;
using FlightFix = sondrelix::signals::FlightFix;
using sondrelix::signals::flightAt;

// Where a device sits on the bus. Foreign devices (other vendor or product) are listed by libusb
// like any other device but have no receiver behind them.
struct DeviceSpec {
    uint8_t bus = 1;
    uint8_t address = 2;
    std::vector<uint8_t> ports{1};
    uint16_t vid = 0x1DF7;
    uint16_t pid = 0x2500;
};

// A source of the RF scene. render() adds its contribution to out[0..n) as complex baseband
// samples, full scale 1.0, for a receiver tuned to tunedHz; sample k is taken at time
// t0 + k / rateSps seconds of the receiver's own clock. Called on the thread that handles libusb
// events, one stream at a time per source object.
class SignalSource {
public:
    virtual ~SignalSource() = default;
    virtual void render(double t0, double rateSps, double tunedHz, std::complex<float>* out,
                        size_t n) = 0;
    // False when nothing of the source can fall inside the band of a receiver tuned to tunedHz
    // at rateSps: the receiver then skips it until it is tuned or clocked otherwise.
    virtual bool reaches(double rateSps, double tunedHz) const {
        (void)rateSps;
        (void)tunedHz;
        return true;
    }
    // The frequency the source's energy is centred on: the receiver's IF filter weighs the whole
    // source by its response there. NaN for a source spread over every frequency (noise), which
    // the filter leaves as it is.
    virtual double centreHz() const { return std::numeric_limits<double>::quiet_NaN(); }
};

// A continuous carrier at an absolute frequency. levelDb is its amplitude relative to full scale
// at 0 dB receiver gain: the receiver's gain in dB is added to it.
std::shared_ptr<SignalSource> makeTone(double freqHz, double levelDb);
// White Gaussian noise of the given level relative to full scale at 0 dB gain.
std::shared_ptr<SignalSource> makeNoise(double levelDb, uint32_t seed = 1);

// Writes the next `pairs` interleaved I/Q pairs (floats, full scale 1.0) of a signal, continuing
// where the previous call stopped: the shape of the test signal generators.
using IqGenerator = std::function<void(float* iq, size_t pairs)>;
// A signal made by `generate` at rateSps, centred on the absolute frequency centreHz, at
// levelDb relative to full scale at 0 dB gain. The receiver sees it shifted by its own tuning
// and resampled (linear interpolation) to its own rate; the generator runs on in sequence across
// streams and retunes.
std::shared_ptr<SignalSource> makeStreamSource(double centreHz, double rateSps,
                                               IqGenerator generate, double levelDb = 0.0);

// Programme signals from the test signal generators. Each is a pure function of the scene's
// time, so every receiver of the scene hears the same programme at the same moment, and each
// costs nothing while it lies outside the band the receiver sees. A receiver draws one only when
// all of it lies inside its sampled band: one whose edge crosses the band's edge would fold over
// to the other side, where a real receiver's filters take it away.

// An FM broadcast station: programme audio (music, or talk when `speech`), in stereo unless
// told otherwise, with RDS when it has a name or a text.
struct BroadcastStation {
    double freqHz = 100'000'000.0;
    double levelDb = -60.0;
    std::string ps;  // programme service name, up to 8 characters
    std::string rt;  // RadioText, up to 64 characters
    uint16_t pi = 0xC201;
    int pty = 10;
    bool tp = false;
    bool speech = false;
    bool stereo = true;
    uint64_t seed = 1;  // picks the programme
};
std::shared_ptr<SignalSource> makeBroadcast(const BroadcastStation& station);

// A push-to-talk voice channel in narrow FM or AM: someone talking while the channel is keyed.
// Transmissions last onS and pauses offS on average (varying by up to half either way, drawn
// from the seed); offS 0: always on. Radios of one channel that take turns share onS, offS and
// the seed and differ in `turn` (1 to `turns`): each keys its own share of the one pattern, with
// a voice of its own.
struct VoiceChannel {
    double freqHz = 446'006'250.0;
    double levelDb = -70.0;
    bool am = false;
    double deviationHz = 2'500.0;  // peak deviation in narrow FM
    double depth = 0.8;            // peak modulation depth in AM
    double onS = 0.0;
    double offS = 0.0;
    uint64_t seed = 1;  // picks the voice, what it says and the keying pattern
    int turns = 1;      // radios taking turns on the keying pattern
    int turn = 1;       // which of them this is
};
std::shared_ptr<SignalSource> makeVoiceChannel(const VoiceChannel& channel);

// An always-on data carrier: a flat, noise-like block widthHz wide.
std::shared_ptr<SignalSource> makeDigitalCarrier(double freqHz, double levelDb,
                                                 double widthHz = 20'000.0, uint64_t seed = 1);

// An aircraft flying from where `flight` says at scene time 0, sending extended squitters on
// 1090 MHz (identification, airborne position, velocity) with pulses of levelDb.
std::shared_ptr<SignalSource> makeAircraft(const Flight& flight, double levelDb);

struct Scene {
    std::vector<std::shared_ptr<SignalSource>> sources;
    // Imperfections of the receiver itself, applied after the gain.
    double dcI = 0.0;            // DC offset of I, full scale 1.0
    double dcQ = 0.0;            // DC offset of Q
    double iqGain = 1.0;         // Q amplitude relative to I
    double iqPhaseRad = 0.0;     // phase error of Q
    double clockErrorPpm = 0.0;  // crystal error: scales the sample rate and the tuned frequency
    double settleUs = 1000.0;    // after a retune, blocks sampled this long carry the marker
};

// Every pair of a block sampled before the tuner settled carries this value in I and in Q
// (exactly representable in all four formats).
constexpr int16_t kUnsettledMarker = 0x1500;

struct ControlTransfer {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    int result = 0;  // what libusb_control_transfer returned
};

// What the receiver has been programmed to, decoded from the control transfers.
struct ReceiverState {
    bool streaming = false;    // between the start (0x43) and stop (0x45) commands
    int format = 0;            // 1..4 from bridge register 7; 0 before it was written
    double sampleRateSps = 0;  // from bridge registers 3 and 4 at a 24 MHz reference
    double tunedHz = 0;        // from tuner words 0, 2, 3 and 5 at a 24 MHz reference
    uint32_t filterHz = 0;     // IF filter width from tuner word 0
    int gainDb = -1;           // from tuner word 1; -1 before it was written
    int altSetting = 0;
    bool claimed = false;
    int openHandles = 0;
    uint32_t bridgeReg[16] = {};
    uint32_t tunerWord[16] = {};
    int isoPacketsPerTransfer = 0;  // of the latest isochronous submission
    int transferBytes = 0;          // length of the latest submission
    int peakInFlight = 0;           // most transfers queued at once since the last reset()
    uint64_t blocksSent = 0;
    uint64_t startCommands = 0;
    uint64_t stopCommands = 0;
    uint64_t resets = 0;
};

// Faults set before or while the driver runs.
struct Faults {
    int claimError = 0;            // libusb error code returned by claim (e.g. LIBUSB_ERROR_BUSY)
    int openError = 0;             // libusb error code returned by libusb_open
    int failControlTransfers = 0;  // the next N control transfers fail with LIBUSB_ERROR_PIPE
    int failResets = 0;            // the next N device resets fail
    int submitsBeforeFailure = 0;  // submissions that succeed before the failing ones
    int failingSubmits = 0;        // then this many fail with LIBUSB_ERROR_NO_MEM
    bool cancelsNeverComplete = false;
    bool shortPackets = false;   // isochronous packets carry odd lengths; data stays contiguous
    int packetErrorEvery = 0;    // every Nth isochronous packet fails (its data is lost)
    int staleBlocksAtStart = 0;  // blocks with a leftover counter before each stream
    // Every transfer completes this long after the bus filled it, as when the thread handling the
    // events runs that late behind for good: its data is no older, but it is handed over, and the
    // transfer queued again, only then.
    uint64_t completionsLateNs = 0;
};

// Test control. Receiver ids are returned by addDevice and stay valid until reset().
void reset();
int addDevice(const DeviceSpec& spec);
void unplug(int id);                         // departure; open handles see LIBUSB_ERROR_NO_DEVICE
void plug(int id);                           // arrival (again) at the device's current place
void move(int id, const DeviceSpec& where);  // departure, then arrival at a new place
void setScene(int id, const Scene& scene);
void setFaults(int id, const Faults& faults);
Faults faults(int id);

// Stream faults while running.
void stall(int id, bool untilRestart);  // stop sending data; true: resume at the next start
void resume(int id);
void skipBlocks(int id, int blocks);  // counter jumps forward by this many blocks (data lost)
void jumpBack(int id, int blocks);    // counter jumps back by this many blocks

// What the receiver sampled one block of its stream at.
struct BlockTuning {
    uint64_t block = 0;         // blocks since the stream started
    uint32_t counter = 0;       // its sample counter
    double tunedHz = 0;         // the tuning in effect at its first sample
    uint64_t firstSample = 0;   // pairs sampled since the stream started, before its first one
    uint64_t retuneSample = 0;  // the same count when that tuning was latched (0: at the start)
    bool settling = false;      // sampled while the tuner settled (Scene::settleUs) after a retune
};
// Block tags: while on, every block receiver `id` sends carries in each of its pairs a tag that
// names it, instead of the scene (and of the settling marker). taggedBlock reads a delivered pair
// back into what the block was sampled at: the last 65,536 blocks of the stream (about three
// seconds at 7.2 MS/s) are remembered; anything else is not a tag. Pairs must reach the test as
// sent: leave the I/Q correction off.
void tagBlocks(int id, bool on);
std::optional<BlockTuning> taggedBlock(int id, int16_t i, int16_t q);

ReceiverState state(int id);
std::vector<ControlTransfer> controlLog(int id);
void clearControlLog(int id);
// Register writes (request 0x41) as (register, value) pairs, in order, since the log was cleared.
std::vector<std::pair<uint8_t, uint32_t>> registerWrites(int id);

// Transfers submitted and neither completed nor dropped by libusb_close, over all devices.
int transfersInFlight();
// Misuses caught: a transfer freed or resubmitted while in flight, a control transfer on a closed
// handle, and so on. Each is also written to stderr.
int misuses();
// CPU time (thread CPU clock, ns) spent inside the emulator while handling events and
// submitting transfers, callbacks excluded: the bus's and the receiver's share of the calling
// threads' time, so benchmarks can take it out. The clock is read only once this has been
// called (reading it costs a system call, several per transfer): take differences between calls.
uint64_t emulatorCpuNs();

// Seconds of scene time at receiver `id`: time 0 is when its scene was set. Programme signals
// and aircraft follow this clock.
double sceneSeconds(int id);

// ---- scene files (syntax at the top of scene_file.cpp) ----

struct SceneDevice {
    DeviceSpec spec;
    bool receiver = true;  // false: a foreign device, listed but not a receiver
    Scene scene;
    std::vector<Flight> aircraft;  // what its aircraft statements fly
};
struct SceneAction {
    double seconds = 0.0;  // after the scene is applied
    size_t device = 0;     // index in SceneFile::devices
    std::string action;    // unplug, plug, stall or resume
};
struct SceneFile {
    std::vector<SceneDevice> devices;
    std::vector<SceneAction> actions;
};

// Reads a scene without touching the bus. False with "<name>:<line>: <what>" in `error`; the
// output is then left as it was.
bool parseSceneText(const std::string& text, const std::string& name, SceneFile* out,
                    std::string* error);
bool parseSceneFile(const std::string& path, SceneFile* out, std::string* error);
// Replaces the world with the scene's devices (receivers get their scenes) and starts its timed
// actions. Returns the device ids in file order.
std::vector<int> applySceneFile(const SceneFile& file);
// parseSceneFile, then applySceneFile; a file that does not parse leaves the world untouched.
bool loadSceneFile(const std::string& path, std::string* error);

// ---- rendering without a bus, for tests and tools ----

// Adds what a receiver tuned to tunedHz, sampling at rateSps with gainDb of gain, would see of
// the scene's sources: n samples from scene time t0 (the receiver's imperfections are left out).
// Rendering goes on from the sources' state, so consecutive calls continue the signals.
void renderScene(const Scene& scene, double t0, double rateSps, double tunedHz, double gainDb,
                 std::complex<float>* out, size_t n);
// Writes `seconds` of the scene from scene time startS as unsigned 8-bit interleaved I/Q
// (127.5 is zero, full scale 1.0 is 127.5 counts). False with a message on a bad argument or an
// I/O error; a failed write leaves no file behind.
bool writeSceneCu8(const Scene& scene, double centreHz, double rateSps, double startS,
                   double seconds, double gainDb, const std::string& path, std::string* error);
// The scene's 1090 MHz traffic as 2 MS/s cu8, as Mode S tools read it.
bool writeModesTrafficCu8(const Scene& scene, double startS, double seconds, double gainDb,
                          const std::string& path, std::string* error);

}  // namespace msiemu
