// SPDX-License-Identifier: MIT
#include "core/scanner/observed_spans.h"

#include <algorithm>
#include <limits>

ObservedSpans ObservedSpans::everything() {
    ObservedSpans all;
    all.m_spans.push_back(ClosedRange{-std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity()});
    return all;
}

void ObservedSpans::add(double lowerHz, double upperHz) {
    if (!(upperHz >= lowerHz)) {
        return;
    }
    m_spans.push_back(ClosedRange{lowerHz, upperHz});
}

bool ObservedSpans::covers(double lowerHz, double upperHz) const {
    return std::any_of(m_spans.begin(), m_spans.end(), [&](const ClosedRange& r) {
        return r.lower <= lowerHz && upperHz <= r.upper;
    });
}
