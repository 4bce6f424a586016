// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "ui/listen/spectrum_rules.h"

class QEvent;
class RadioEngine;

// Ctrl+scroll and pinch zoom over the spectrum or the waterfall. Each view keeps its own; a
// view being rendered into a snapshot takes none.
class ZoomGestures {
public:
    explicit ZoomGestures(RadioEngine& radio) : m_radio(radio) {}
    // Handles wheel and native gesture events; true when the event was used (a Ctrl+scroll is
    // always used, even below a step, so it never scrolls anything else).
    bool handle(QEvent* event);

private:
    RadioEngine& m_radio;
    spectrum_rules::ZoomAccumulator m_accum;
    std::optional<double> m_pinchStart;
    double m_magnification = 1.0;
};
