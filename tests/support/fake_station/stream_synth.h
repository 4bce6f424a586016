// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a station's live stream carries, made from the test signal generators: status reports,
// spectra of a generated band, IMA ADPCM audio of a tone at 48 or 16 kHz and raw I/Q. Written
// from the frame layout alone (little-endian headers, standard IMA ADPCM tables), sharing no code
// with the client. Plain C++, not thread-safe: one synthesiser per stream.
namespace fakestation {

enum class FrameType : uint8_t { Status = 1, Spectrum = 2, Audio = 3, Iq = 4 };

// type, three zero bytes, the payload length (32-bit little-endian), the payload.
std::string frame(uint8_t type, const std::string& payload);
// A header that announces `length` bytes without carrying them.
std::string header(uint8_t type, uint32_t length);

// The IMA ADPCM encoder: every sample becomes one 4-bit code, two codes a byte, the low nibble
// first. `predictor` and `index` carry the encoder state and start the payload's header.
struct AdpcmEncoder {
    int predictor = 0;
    int index = 0;
    uint8_t encode(int16_t sample);
};
// The audio payload: rate, count, initial predictor and step index, then the codes.
std::string audioPayload(uint32_t rate, const std::vector<int16_t>& samples, AdpcmEncoder& enc);
// The spectrum payload: counts from levels in dB with base and step.
std::string spectrumPayload(const std::vector<float>& levelsDb, float baseDb, float stepDb);
// The I/Q payload: pair rate and kind (1 = 8-bit pairs, 0 = 16-bit pairs), then the bytes.
std::string iqPayload(double pairRate, uint8_t kind, const std::string& samples);

struct Tuning {
    double frequency = 145'500'000.0;
    std::string mode = "NFM";
    double bandwidth = 12'500.0;
};

// Makes the stream's frames for a span of time at the station's rates.
class StreamSynth {
public:
    struct Options {
        double toneHz = 1000.0;
        double toneAmplitude = 0.5;   // of full scale
        uint32_t audioRate = 48'000;  // 48,000 or 16,000
        int spectrumBins = 2048;
        double spectraPerSecond = 20.0;
        double statusPerSecond = 2.0;
        std::string iqKind;  // "", "narrow" or "wide"
        std::string receiver = "Fake RSP1";
        std::vector<std::string> listeners{"Bench"};
        // The first two counts of every spectrum carry its sequence number (low byte first), so
        // a published spectrum can be matched to the frame that brought it.
        bool markSpectra = false;
    };

    StreamSynth(Options options, Tuning tuning);
    ~StreamSynth();

    void setTuning(const Tuning& tuning) { m_tuning = tuning; }
    // The frames due in the next `seconds` of stream time, in the order a station sends them.
    std::string advance(double seconds);
    // One status report now.
    std::string statusFrame(const std::string& state = "listening",
                            const std::string& message = "") const;

private:
    std::string spectrumFrame();
    std::string audioFrame(size_t samples);
    std::string iqFrame(double seconds);

    Options m_options;
    Tuning m_tuning;
    double m_time = 0.0;
    double m_nextSpectrum = 0.0;
    double m_nextStatus = 0.0;
    double m_audioPhase = 0.0;
    double m_audioDue = 0.0;  // samples owed
    double m_iqDue = 0.0;
    uint32_t m_spectra = 0;
    AdpcmEncoder m_encoder;
    // The signal generators, kept out of this header so its users need not include them.
    struct Sources;
    std::unique_ptr<Sources> m_sources;
};

}  // namespace fakestation
