// SPDX-License-Identifier: MIT
#include "core/scanner/observed_spans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Removes `band` (both ends) from every stretch of `spans`: a stretch it splits leaves the parts
// either side, ending at the neighbouring representable frequencies.
void cut(std::vector<ClosedRange>& spans, ClosedRange band) {
    constexpr double down = -std::numeric_limits<double>::infinity();
    constexpr double up = std::numeric_limits<double>::infinity();
    std::vector<ClosedRange> kept;
    kept.reserve(spans.size() + 1);
    for (const ClosedRange& r : spans) {
        // Both ranges include their ends, so a stretch that merely touches the band at one
        // frequency still goes on to be cut.
        if (r.upper < band.lower || r.lower > band.upper) {
            kept.push_back(r);
            continue;
        }
        // Both this test and the next can hold: cutting 4 to 6 out of 0 to 10 leaves 0 to just
        // below 4, and just above 6 to 10. A stretch wholly inside the band leaves nothing.
        if (r.lower < band.lower) {
            kept.push_back(ClosedRange{r.lower, std::nextafter(band.lower, down)});
        }
        if (band.upper < r.upper) {
            kept.push_back(ClosedRange{std::nextafter(band.upper, up), r.upper});
        }
    }
    spans = std::move(kept);
}

}  // namespace

ObservedSpans ObservedSpans::everything() {
    ObservedSpans all;
    all.m_spans.push_back(ClosedRange{-std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity()});
    return all;
}

void ObservedSpans::add(double lowerHz, double upperHz) {
    // Written as a negation so that NaN is refused too, since comparing with it is false. Equal
    // ends pass, as a single point.
    if (!(upperHz >= lowerHz)) {
        return;
    }
    std::vector<ClosedRange> pieces{
        ClosedRange{lowerHz, upperHz}
    };
    // Applying the earlier bands here makes coverage independent of the order of add and subtract
    // calls.
    for (const ClosedRange& band : m_subtracted) {
        cut(pieces, band);
    }
    m_spans.insert(m_spans.end(), pieces.begin(), pieces.end());
}

void ObservedSpans::subtract(double lowerHz, double upperHz) {
    if (!(upperHz >= lowerHz)) {
        return;
    }
    const ClosedRange band{lowerHz, upperHz};
    cut(m_spans, band);
    m_subtracted.push_back(band);
}

// Stored stretches are not merged: with 0 to 5 and 4 to 10 held, 3 to 7 is not covered.
bool ObservedSpans::covers(double lowerHz, double upperHz) const {
    return std::any_of(m_spans.begin(), m_spans.end(), [&](const ClosedRange& r) {
        return r.lower <= lowerHz && upperHz <= r.upper;
    });
}
