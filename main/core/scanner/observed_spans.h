// SPDX-License-Identifier: MIT
#pragma once

// The stretches of spectrum a sweep saw whole: for every hop it analysed, the hop's usable span
// less the bins beside its centre that hold the receiver's DC spike. A channel counts as
// observed in a sweep only when its whole width lies inside one such stretch; a sweep that could
// not observe a channel says nothing about it (it is neither heard nor missed there). A hop that
// is skipped adds nothing, and a hop whose samples cannot be trusted takes its whole usable band
// out (subtract), for the rest of the sweep: what an overlapping hop saw of that band, before
// or after it, is not counted either. No Qt.

#include <vector>

#include "core/common/closed_range.h"

class ObservedSpans {
public:
    // Everything: what a sweep end is told when no hop geometry is known (tests of its rules).
    static ObservedSpans everything();

    // Adds one stretch seen whole, less every band subtracted so far (ignored when empty or not
    // a number).
    void add(double lowerHz, double upperHz);
    // Takes [lowerHz, upperHz], both ends included, out of every stretch, and keeps it out of
    // those added later (ignored when empty or not a number).
    void subtract(double lowerHz, double upperHz);
    // Whether [lowerHz, upperHz] lies inside one stretch.
    bool covers(double lowerHz, double upperHz) const;
    bool empty() const { return m_spans.empty(); }
    void clear() {
        m_spans.clear();
        m_subtracted.clear();
    }
    const std::vector<ClosedRange>& spans() const { return m_spans; }
    // The bands subtracted, in the order given.
    const std::vector<ClosedRange>& subtracted() const { return m_subtracted; }

    friend bool operator==(const ObservedSpans&, const ObservedSpans&) = default;

private:
    std::vector<ClosedRange> m_spans;
    std::vector<ClosedRange> m_subtracted;
};
