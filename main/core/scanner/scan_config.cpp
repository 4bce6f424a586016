// SPDX-License-Identifier: MIT
#include "core/scanner/scan_config.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/common/number_text.h"

namespace {

// Turns environment text into scan settings. Each parser returns its default when the text is
// unset, and also when it is unacceptable, after note has reported the value used instead. The
// fallback texts passed to note are written out by hand, so they must change together with the
// default constants.
void note(const char* name, const char* text, const char* why, const std::string& fallback) {
    std::fprintf(stderr, "sondrelix: %s=\"%s\" %s; using %s\n", name, text, why, fallback.c_str());
}

}  // namespace

double ScanConfig::rateFromText(const char* text) {
    if (!text) {
        return kDefaultRate;
    }
    // The receiver streams 1.3 to 12.096 MS/s; a rate outside would also leave the planner with
    // a useless (or, at 0, endless) hop step.
    const auto rate = parseNumber(std::string_view(text), 1'300'000.0, 12'096'000.0);
    if (!rate) {
        note("SONDRELIX_SCAN_RATE", text, "is not a sample rate from 1300000 to 12096000",
             "7200000");
        return kDefaultRate;
    }
    return *rate;
}

int ScanConfig::fftFromText(const char* text) {
    if (!text) {
        return kDefaultFft;
    }
    const auto n = parseInteger(std::string_view(text), 64, 65536);
    // A power of two has one bit set, so n & (n - 1) is 0: 8192 & 8191 passes, 6000 & 5999 does
    // not. Zero would pass as well, but the lower limit of 64 excludes it.
    if (!n || (*n & (*n - 1)) != 0) {
        note("SONDRELIX_SCAN_FFT", text, "is not a power of two from 64 to 65536", "8192");
        return kDefaultFft;
    }
    return static_cast<int>(*n);
}

std::uint32_t ScanConfig::settleFromText(const char* text) {
    if (!text) {
        return 0;
    }
    // The driver refuses more than one second.
    const auto us = parseInteger(std::string_view(text), 0, 1'000'000);
    if (!us) {
        note("SONDRELIX_SCAN_SETTLE_US", text, "is not a time from 0 to 1000000 microseconds",
             "0 (automatic)");
        return 0;
    }
    return static_cast<std::uint32_t>(*us);
}

double ScanConfig::processSampleRate() {
    // Initialised on the first call, so later changes to the environment have no effect and a bad
    // value is noted once by this path.
    static const double rate = rateFromText(std::getenv("SONDRELIX_SCAN_RATE"));
    return rate;
}
