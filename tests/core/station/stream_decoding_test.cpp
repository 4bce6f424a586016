// SPDX-License-Identifier: MIT
// The live stream's framing and payloads, fed byte for byte as a station sends them.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/station/ima_adpcm.h"
#include "core/station/spectrum_follower.h"
#include "core/station/stream_framer.h"
#include "core/station/stream_frames.h"

namespace {

// These tests build the binary messages of the live stream by hand and check how they are cut into
// frames and decoded. Small helpers lay out a frame or a payload byte by byte, so a test can state
// a wrong length, leave bytes out or split the data anywhere. The framer is tested first, since it
// turns arriving chunks into typed payloads; the status, spectrum, audio and IQ readers are then
// given payloads directly, without a frame around them. The spectrum follower, the rate meter and
// the audio decoder keep state between calls, so the order of calls within their tests matters.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    // Copies the value in the machine's own byte order, which is little-endian only where the
    // machine is.
    std::memcpy(s.data(), &v, 4);
    return s;
}

// The header is eight bytes: the type, three zero bytes and the payload length, which does not
// count the header itself.
std::string frame(uint8_t type, const std::string& payload) {
    return std::string(1, static_cast<char>(type)) + std::string(3, '\0')
           + le32(static_cast<uint32_t>(payload.size())) + payload;
}

// A view without a copy, so the string must outlive it. A temporary string lasts until the end of
// the full expression, which is enough when the view is passed straight to a call.
std::span<const uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Owns a copy of the payload, so the result does not depend on how long the framer keeps its
// bytes.
struct Seen {
    uint8_t type;
    std::string payload;
};

// Feeds the chunks to one framer in order. perChunk receives how many frames each chunk completed,
// and whole the result of the last push, so an earlier failure would be overwritten by a later
// success.
std::vector<Seen> cut(StreamFramer& framer, const std::vector<std::string>& chunks,
                      std::vector<size_t>* perChunk = nullptr, bool* whole = nullptr) {
    std::vector<Seen> seen;
    for (const std::string& chunk : chunks) {
        const size_t before = seen.size();
        const bool ok = framer.push(bytes(chunk), [&](uint8_t type, std::span<const uint8_t> p) {
            seen.push_back({type, std::string(reinterpret_cast<const char*>(p.data()), p.size())});
        });
        if (whole) {
            *whole = ok;
        }
        if (perChunk) {
            perChunk->push_back(seen.size() - before);
        }
    }
    return seen;
}

TEST(StreamFramer, CutsFramesWhereverChunksEnd) {
    const std::string a = frame(1, R"({"state":"x"})");
    const std::string b = frame(2, std::string(40, '\x01'));
    const std::string c = frame(3, std::string(13, '\x02'));
    {
        SCOPED_TRACE("two frames in one chunk, in order");
        StreamFramer framer;
        std::vector<size_t> perChunk;
        const auto seen = cut(framer, {a + b}, &perChunk);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].type, 1);
        EXPECT_EQ(seen[1].type, 2);
    }
    {
        SCOPED_TRACE("one frame over three chunks: handled once, after the third");
        StreamFramer framer;
        std::vector<size_t> perChunk;
        // The frame has 48 bytes, cut into 3, 20 and 25. The first cut falls inside the header and
        // the second inside the payload, so the framer has to wait for each of them.
        const auto seen = cut(framer, {b.substr(0, 3), b.substr(3, 20), b.substr(23)}, &perChunk);
        EXPECT_EQ(perChunk, (std::vector<size_t>{0, 0, 1}));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].payload, std::string(40, '\x01'));
        EXPECT_EQ(framer.buffered(), 0u);
    }
    {
        SCOPED_TRACE("an empty payload, an unknown type and a tail kept for later");
        StreamFramer framer;
        const std::string empty = frame(2, "");
        const std::string seven = frame(7, "ignored");
        std::vector<size_t> perChunk;
        // The first chunk ends five bytes into the header of the last frame. The three complete
        // frames before it must be handed on without waiting for the rest.
        const auto seen = cut(framer, {empty + seven + c + a.substr(0, 5), a.substr(5)}, &perChunk);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0].payload, "");
        EXPECT_EQ(seen[1].type, 7);  // handed on; the listener skips it
        EXPECT_EQ(seen[2].type, 3);
        EXPECT_EQ(seen[3].type, 1);
        EXPECT_EQ(perChunk, (std::vector<size_t>{3, 1}));
    }
}

TEST(StreamFramer, AHugeLengthBreaksTheStreamAndKeepsNothing) {
    StreamFramer framer;
    bool whole = true;
    // The length announced is the largest 32 bits can hold. The framer must refuse it from the
    // header alone instead of collecting bytes for a payload that would never be complete.
    const std::string huge = std::string(1, '\x02') + std::string(3, '\0') + le32(0xFFFFFFFFu);
    const auto seen =
        cut(framer, {frame(1, "{}") + huge + std::string(1000, 'z')}, nullptr, &whole);
    EXPECT_FALSE(whole);
    EXPECT_EQ(seen.size(), 1u);  // what came before it was still handled
    EXPECT_EQ(framer.buffered(), 0u);
    // The limit itself is still a frame.
    StreamFramer at;
    const auto limit =
        std::string(1, '\x04') + std::string(3, '\0') + le32(StreamFramer::kMaxPayload);
    EXPECT_TRUE(at.push(bytes(limit), [](uint8_t, std::span<const uint8_t>) {}));
    // Only the header was pushed, so its eight bytes stay buffered while the framer waits for the
    // payload.
    EXPECT_EQ(at.buffered(), 8u);
}

TEST(StatusPayload, KeysDefaultWhenMissingOrMistyped) {
    auto read = [](const std::string& json) { return StreamFrames::readStatus(bytes(json)); };
    {
        SCOPED_TRACE("only state, freq and mode");
        const auto r = read(R"({"state":"listening","freq":145500000,"mode":"NFM"})");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, StreamFrames::StatusReport::Kind::Report);
        RemoteStatus expected;
        expected.freq = 145'500'000;
        // A missing centre takes the value of freq rather than zero; the other fields keep the
        // defaults of RemoteStatus.
        expected.centre = 145'500'000;
        EXPECT_EQ(r->status, expected);
    }
    struct Row {
        const char* json;
        DemodMode mode;
        double bandwidth;
    };
    // Mode names are compared exactly, so "wfm" and "Wide FM" fall back to narrow FM with its
    // 12,500 Hz. A missing or mistyped "bw" gives the default of the mode, as in 10,000 for AM,
    // and a number replaces it, as in 3,000 for USB.
    const Row rows[] = {
        {R"({"state":"x","mode":"wfm"})",            DemodMode::nfm, 12'500 },
        {R"({"state":"x","mode":"WFM"})",            DemodMode::wfm, 180'000},
        {R"({"state":"x","mode":"Wide FM"})",        DemodMode::nfm, 12'500 },
        {R"({"state":"x","mode":"AM","bw":"wide"})", DemodMode::am,  10'000 },
        {R"({"state":"x","mode":"USB","bw":3000})",  DemodMode::usb, 3'000  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const auto r = read(row.json);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status.mode, row.mode);
        EXPECT_EQ(r->status.bandwidth, row.bandwidth);
    }
    // Good and mistyped keys are mixed here, so one wrong value must not spoil the others. The
    // number 0 is not a boolean and leaves squelchOpen at true, a single number among the
    // listeners empties the whole list, and a given centre is kept although freq fell back to 0.
    const auto typed = read(R"({"state":"on","freq":"x","rate":96000,"power":-40,
        "squelchOpen":0,"band":"2 m","listeners":["A",5],"receiver":"RSP1","lost":7,"centre":9})");
    EXPECT_EQ(typed->status.freq, 0.0);
    EXPECT_EQ(typed->status.rate, 96'000.0);
    EXPECT_EQ(typed->status.power, -40.0);
    EXPECT_TRUE(typed->status.squelchOpen);
    EXPECT_EQ(typed->status.band, QStringLiteral("2 m"));
    EXPECT_TRUE(typed->status.listeners.isEmpty());
    EXPECT_EQ(typed->status.receiver, QStringLiteral("RSP1"));
    EXPECT_EQ(typed->status.lost, 7);
    EXPECT_EQ(typed->status.centre, 9.0);

    // Without a string under "state" there is no report at all, unlike the other keys, which have
    // defaults.
    EXPECT_FALSE(read(R"({"freq":1,"mode":"NFM"})"));
    EXPECT_FALSE(read(R"({"state":3})"));
    EXPECT_FALSE(read("[1]"));
    EXPECT_FALSE(read("not json"));
    const auto ended = read(R"({"state":"ended"})");
    EXPECT_EQ(ended->kind, StreamFrames::StatusReport::Kind::Ended);
    EXPECT_EQ(ended->message, QString());
    const auto starting = read(R"({"state":"starting","message":"Warming up"})");
    EXPECT_EQ(starting->kind, StreamFrames::StatusReport::Kind::Starting);
    EXPECT_EQ(starting->message, QStringLiteral("Warming up"));
}

// Builds a 28-byte header followed by one byte per bin. A declared count of zero or more replaces
// the real one, which lets a test announce more bins than it sends.
std::string spectrum(float base, float step, const std::vector<uint8_t>& counts,
                     int declared = -1) {
    std::string p(16, '\0');
    p.append(reinterpret_cast<const char*>(&base), 4);
    p.append(reinterpret_cast<const char*>(&step), 4);
    const uint16_t n = static_cast<uint16_t>(declared < 0 ? counts.size() : declared);
    p.append(reinterpret_cast<const char*>(&n), 2);
    p.append(2, '\0');
    p.append(counts.begin(), counts.end());
    return p;
}

TEST(SpectrumPayload, LevelsFloorAndThrottle) {
    std::vector<float> levels;
    ASSERT_TRUE(StreamFrames::readSpectrum(bytes(spectrum(-120.0f, 0.5f, {0, 40, 80})), levels));
    // A level is the base plus the count times the step: -120 + 40 * 0.5 = -100, and 80 counts
    // give -80.
    EXPECT_EQ(levels, (std::vector<float>{-120.0f, -100.0f, -80.0f}));

    SpectrumFollower follower(std::chrono::milliseconds(50));
    // An hour past the clock's zero, so the start cannot be mistaken for a default time point.
    const auto t0 = SpectrumFollower::Clock::time_point{} + std::chrono::hours(1);
    EXPECT_TRUE(follower.accept(levels, t0));
    // One row moves the floor by a small step instead of jumping to the levels received, and the
    // ceiling stays 60 dB above it.
    EXPECT_FLOAT_EQ(follower.floorDb(), -105.1f);
    EXPECT_FLOAT_EQ(follower.ceilDb(), -45.1f);
    // 30 ms later: the waterfall gets the row, nothing is published; 60 ms after the first: it is.
    EXPECT_FALSE(follower.accept(levels, t0 + std::chrono::milliseconds(30)));
    // The 50 ms count from the last row that was published. If the refused row had restarted them,
    // only 30 ms would have passed here.
    EXPECT_TRUE(follower.accept(levels, t0 + std::chrono::milliseconds(60)));

    std::vector<float> scratch;
    const std::vector<float> four{-60.0f, -90.0f, -70.0f, -80.0f};
    // With an even count the upper of the two middle values is taken: -90, -80, -70, -60 gives
    // -70, not the mean of -75.
    EXPECT_EQ(SpectrumFollower::median(four, scratch), -70.0f);

    // Refused: no bins, or fewer counts than announced.
    EXPECT_FALSE(StreamFrames::readSpectrum(bytes(spectrum(-120.0f, 0.5f, {})), levels));
    // 100 bins are announced but 92 bytes follow, so reading by the announced count would run past
    // the end of the payload.
    EXPECT_FALSE(StreamFrames::readSpectrum(
        bytes(spectrum(-120.0f, 0.5f, std::vector<uint8_t>(92), 100)), levels));
    // One byte short of the header.
    EXPECT_FALSE(StreamFrames::readSpectrum(bytes(std::string(27, '\0')), levels));
}

TEST(RateMeter, KilobitsPerSecondOnceTheIntervalHasPassed) {
    const auto t0 = RateMeter::Clock::time_point{} + std::chrono::hours(1);
    RateMeter meter(std::chrono::milliseconds(2000), t0);
    EXPECT_FALSE(meter.add(100'000, t0 + std::chrono::milliseconds(1000)));
    const auto kbps = meter.add(150'000, t0 + std::chrono::milliseconds(2500));
    ASSERT_TRUE(kbps);
    // Both amounts count, over the time that really passed: 250,000 bytes are 2,000,000 bits, and
    // in 2.5 seconds that is 800 kbit/s. Dividing by the nominal 2 seconds would give 1000.
    EXPECT_DOUBLE_EQ(*kbps, 800.0);
    // Three seconds after the start but only half a second after the last result, so the interval
    // is not over.
    EXPECT_FALSE(meter.add(10, t0 + std::chrono::milliseconds(3000)));  // counting starts again
}

TEST(SpectrumFollower, ABrokenRowLeavesTheRangeAlone) {
    SpectrumFollower follower;
    // NaN compares false with everything, so it would upset any ordering used to find the median,
    // and once in the floor it would stay there.
    const std::vector<float> broken{NAN, NAN, NAN};
    follower.accept(broken, SpectrumFollower::Clock::now());
    EXPECT_FLOAT_EQ(follower.floorDb(), -105.0f);
    // Three usable levels among the broken ones; the floor must remain a finite number whatever
    // the NaN values do.
    const std::vector<float> mixed{NAN, -100.0f, -90.0f, NAN, -95.0f};
    follower.accept(mixed, SpectrumFollower::Clock::now());
    EXPECT_TRUE(std::isfinite(follower.floorDb()));
}

// Lays out a 12-byte header of rate, code count, predictor, step index and three zero bytes. The
// codes follow, two to a byte, and their number is not checked against n.
std::string audio(uint32_t rate, uint16_t n, int16_t predictor, uint8_t index,
                  const std::string& codes) {
    std::string p;
    p.append(reinterpret_cast<const char*>(&rate), 4);
    p.append(reinterpret_cast<const char*>(&n), 2);
    p.append(reinterpret_cast<const char*>(&predictor), 2);
    p.push_back(static_cast<char>(index));
    p.append(3, '\0');
    return p + codes;
}

TEST(ImaAdpcm, StandardStepsAndClamps) {
    ImaAdpcm state;
    // At index 0 the step is 7, and code 7 adds 7/8 + 7 + 7/2 + 7/4 in whole numbers: 0 + 7 + 3 +
    // 1 = 11. The index rises by 8, where the step is 16, so the next code adds 2 + 16 + 8 + 4 =
    // 30 and gives 41.
    EXPECT_EQ(state.decode(7), 11);
    EXPECT_EQ(state.index, 8);
    EXPECT_EQ(state.decode(7), 41);
    EXPECT_EQ(state.index, 16);

    struct Row {
        const char* name;
        int predictor;
        int index;
        uint8_t code;
        int expected;
        int expectedIndex;
    };
    // At index 88 the step is 32767, so codes 7 and 15 would go far beyond 16 bits in either
    // direction, and the index would rise past the end of the table. Code 0 at index 0 would lower
    // it to -1.
    const Row rows[] = {
        {"held at the top",    32'760,  88, 7,  32'767,  88},
        {"held at the bottom", -32'760, 88, 15, -32'768, 88},
        {"index floor",        0,       0,  0,  0,       0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ImaAdpcm s{row.predictor, row.index};
        EXPECT_EQ(s.decode(row.code), row.expected);
        EXPECT_EQ(s.index, row.expectedIndex);
    }
}

TEST(RemoteAudioDecoder, FramesAt48And16kHz) {
    RemoteAudioDecoder decoder;
    std::vector<float> out;
    ASSERT_TRUE(decoder.decode(bytes(audio(48'000, 2, 0, 0, "\x77")), 1.0f, out));
    EXPECT_EQ(out, (std::vector<float>{11.0f / 32768.0f, 41.0f / 32768.0f}));
    // The same frame gives 41 again because the predictor and index come from its header, not from
    // the frame before. The gain scales the output and leaves the decoding alone.
    ASSERT_TRUE(decoder.decode(bytes(audio(48'000, 2, 0, 0, "\x77")), 0.25f, out));
    EXPECT_FLOAT_EQ(out[1], 0.25f * 41.0f / 32768.0f);

    {
        SCOPED_TRACE("an odd count uses the low nibble of the last byte only");
        // Five codes fill two and a half bytes. The F in the last byte is padding, and decoding it
        // would add a sixth sample.
        ASSERT_TRUE(decoder.decode(bytes(audio(48'000, 5, 0, 0, "\x77\x77\xF7")), 1.0f, out));
        EXPECT_EQ(out.size(), 5u);
    }
    {
        SCOPED_TRACE("16 kHz: three samples per code, joined to the previous frame");
        // Sets a known end for the previous frame, so the first interpolated samples can be worked
        // out.
        decoder.setLastSample(0.3f);
        const std::string codes(50, '\x11');
        ASSERT_TRUE(decoder.decode(bytes(audio(16'000, 100, 1000, 10, codes)), 1.0f, out));
        ASSERT_EQ(out.size(), 300u);
        // The third output sample is the first decoded one; the two before it lie one third and
        // two thirds of the way from 0.3, which avoids a jump between frames.
        const float first = out[2];
        EXPECT_FLOAT_EQ(out[0], 0.3f + (first - 0.3f) / 3.0f);
        EXPECT_FLOAT_EQ(out[1], 0.3f + 2.0f * (first - 0.3f) / 3.0f);
        // Kept as the starting point for the next frame's interpolation.
        EXPECT_EQ(decoder.lastSample(), out.back());
    }
    {
        SCOPED_TRACE("a step index byte of 200 reads as 88 (step 32767: the first code saturates)");
        ASSERT_TRUE(decoder.decode(bytes(audio(48'000, 1, 0, 200, "\x07")), 1.0f, out));
        EXPECT_FLOAT_EQ(out[0], 32767.0f / 32768.0f);
    }
    struct Refused {
        const char* name;
        std::string payload;
    };
    // 44,100 is neither of the two rates decoded here. Ten codes need five bytes, but four follow
    // the 12-byte header, which makes the 16. The last payload is one byte short of a header.
    const Refused refused[] = {
        {"rate 44100",  audio(44'100,  2,                  0, 0, "\x77")},
        {"10 codes in 16 bytes",            audio(48'000,                  10,                                    0, 0, "\x77\x77\x77\x77")},
        {"header cut short",std::string(11,'\0')},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(decoder.decode(bytes(row.payload), 1.0f, out));
        // A refusal must also clear the output, so a caller cannot play the samples of an earlier
        // frame again.
        EXPECT_TRUE(out.empty());
    }
}

// The header has 24 bytes: eight zero bytes, the rate as a double, the kind and seven zero bytes.
std::string iq(double rate, uint8_t kind, size_t sampleBytes) {
    std::string p(8, '\0');
    p.append(reinterpret_cast<const char*>(&rate), 8);
    p.push_back(static_cast<char>(kind));
    p.append(7, '\0');
    return p + std::string(sampleBytes, '\x10');
}

TEST(IqPayload, KindOneIsEightBitEverythingElseSixteen) {
    size_t pairs = 0;
    for (int i = 0; i < 10; ++i) {
        const std::string payload = iq(240'000.0, 0, 1024);
        pairs += StreamFrames::readIq(bytes(payload))->pairs();
    }
    // A 16-bit pair takes four bytes, so 1024 bytes hold 256 pairs and ten payloads 2560.
    EXPECT_EQ(pairs, 2560u);
    for (const uint8_t kind : {0, 2, 255}) {
        const std::string payload = iq(1.0, kind, 8);
        EXPECT_FALSE(StreamFrames::readIq(bytes(payload))->eightBit);
    }
    const std::string eight = iq(2.4e6, 1, 8);
    // With eight bits a pair takes two bytes, so the same eight bytes that hold two 16-bit pairs
    // hold four here.
    EXPECT_EQ(StreamFrames::readIq(bytes(eight))->pairs(), 4u);
    EXPECT_FALSE(StreamFrames::readIq(bytes(std::string(23, '\0'))));
}

}  // namespace
