// SPDX-License-Identifier: MIT
#pragma once

// The stretches of spectrum a sweep saw whole: for every hop it analysed, the hop's usable span
// less the bins beside its centre that hold the receiver's DC spike. A channel counts as
// observed in a sweep only when its whole width lies inside one such stretch; a sweep that could
// not observe a channel says nothing about it (it is neither heard nor missed there). A hop that
// is skipped, or whose samples cannot be trusted, adds nothing. No Qt.

#include <vector>

#include "core/common/closed_range.h"

class ObservedSpans {
public:
    // Everything: what a sweep end is told when no hop geometry is known (tests of its rules).
    static ObservedSpans everything();

    // Adds one stretch seen whole (ignored when empty or not a number).
    void add(double lowerHz, double upperHz);
    // Whether [lowerHz, upperHz] lies inside one stretch.
    bool covers(double lowerHz, double upperHz) const;
    bool empty() const { return m_spans.empty(); }
    void clear() { m_spans.clear(); }
    const std::vector<ClosedRange>& spans() const { return m_spans; }

    friend bool operator==(const ObservedSpans&, const ObservedSpans&) = default;

private:
    std::vector<ClosedRange> m_spans;
};
