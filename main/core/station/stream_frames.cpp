// SPDX-License-Identifier: MIT
#include "core/station/stream_frames.h"

#include <cstring>
#include <string>

#include "core/common/json_coding.h"
#include "core/station/wire_decoding.h"

namespace StreamFrames {

namespace {

template <typename T>
T readLe(const uint8_t* p) {
    // The stream is little-endian, like every machine this runs on.
    T value;
    // Copying avoids a misaligned read, as fields can lie at any address in the payload. The
    // caller must have checked that sizeof(T) bytes are there.
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A value of the wrong type, such as a number sent as text, counts as absent.
double numberOr(const json_coding::Json& object, const char* key, double fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

QString textOr(const json_coding::Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string()
               ? QString::fromStdString(it->get_ref<const std::string&>())
               : QString();
}

}  // namespace

// Only a payload that isn't a JSON object, or has no textual state, is rejected. Other fields that
// are absent or malformed get defaults.
std::optional<StatusReport> readStatus(std::span<const uint8_t> payload) {
    // fromRawData() doesn't copy, so the payload must outlive the parsing.
    const auto json = json_coding::parse(QByteArray::fromRawData(
        reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size())));
    if (!json || !json->is_object()) {
        return std::nullopt;
    }
    const auto state = json->find("state");
    if (state == json->end() || !state->is_string()) {
        return std::nullopt;
    }
    StatusReport report;
    report.message = textOr(*json, "message");
    const std::string& stateText = state->get_ref<const std::string&>();
    // These two states carry just the message. Any other state text is read as a full report.
    if (stateText == "ended") {
        report.kind = StatusReport::Kind::Ended;
        return report;
    }
    if (stateText == "starting") {
        report.kind = StatusReport::Kind::Starting;
        return report;
    }
    RemoteStatus& s = report.status;
    s.freq = numberOr(*json, "freq", 0.0);
    // The mode is settled before the bandwidth, whose default depends on it.
    s.mode = DemodMode::fromRawValue(textOr(*json, "mode")).value_or(DemodMode::nfm);
    s.bandwidth = numberOr(*json, "bw", s.mode.defaultBandwidth());
    s.centre = numberOr(*json, "centre", s.freq);
    s.rate = numberOr(*json, "rate", 2'400'000.0);
    s.power = numberOr(*json, "power", -150.0);
    const auto squelch = json->find("squelchOpen");
    s.squelchOpen = squelch != json->end() && squelch->is_boolean() ? squelch->get<bool>() : true;
    s.band = textOr(*json, "band");
    // A malformed list costs only the listeners, not the whole report.
    try {
        s.listeners = wire_decoding::requireTextArray(*json, "listeners");
    } catch (const json_coding::JsonDecodeError&) {
        s.listeners.clear();
    }
    const auto lost = json->find("lost");
    s.lost = lost != json->end() ? wire_decoding::integerValue(*lost).value_or(0) : 0;
    s.receiver = textOr(*json, "receiver");
    return report;
}

bool readSpectrum(std::span<const uint8_t> payload, std::vector<float>& levels) {
    levels.clear();
    // The fixed part is 28 bytes, checked before any offset is read.
    if (payload.size() < 28) {
        return false;
    }
    const uint8_t* p = payload.data();
    const auto base = readLe<float>(p + 16);
    const auto step = readLe<float>(p + 20);
    const size_t n = readLe<uint16_t>(p + 24);
    // 1024 levels need at least 1052 bytes; surplus bytes are ignored.
    if (n == 0 || payload.size() < 28 + n) {
        return false;
    }
    levels.resize(n);
    const uint8_t* counts = p + 28;
    float* out = levels.data();
    for (size_t i = 0; i < n; ++i) {
        // With base -120 and step 0.5, a count of 40 gives -100.
        out[i] = base + static_cast<float>(counts[i]) * step;
    }
    return true;
}

std::optional<IqFrame> readIq(std::span<const uint8_t> payload) {
    if (payload.size() < 24) {
        return std::nullopt;
    }
    IqFrame frame;
    frame.pairRate = readLe<double>(payload.data() + 8);
    frame.eightBit = payload[16] == 1;
    // A view into the payload, not a copy. With StreamFramer it is valid only during the handler
    // call. A payload of exactly 24 bytes gives no samples.
    frame.samples = payload.subspan(24);
    return frame;
}

}  // namespace StreamFrames
