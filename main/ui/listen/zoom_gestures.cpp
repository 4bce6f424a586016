// SPDX-License-Identifier: MIT
#include "ui/listen/zoom_gestures.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

#include "core/engine/radio_engine.h"

// Turns Ctrl+scroll into single zoom steps and a pinch into a zoom level measured from where the
// pinch began. Scroll distance builds up in m_accum across events, while the pinch keeps its
// starting zoom and total magnification until the end event clears them.
bool ZoomGestures::handle(QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier)) {
            return false;
        }
        int step = 0;
        // Pixel deltas are the finer measure and come first; devices that send none are counted by
        // wheel angle. Only the sign of the step is used, so one event zooms by one level at most.
        if (!wheel->pixelDelta().isNull()) {
            step = m_accum.addPixels(wheel->pixelDelta().y());
        } else {
            step = m_accum.addAngle(wheel->angleDelta().y());
        }
        if (step > 0) {
            m_radio.zoomIn();
        }
        if (step < 0) {
            m_radio.zoomOut();
        }
        wheel->accept();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        switch (gesture->gestureType()) {
            case Qt::BeginNativeGesture:
                m_magnification = 1.0;
                return true;
            case Qt::ZoomNativeGesture: {
                // Each event brings a relative change, so they multiply: 0.1 twice gives 1.21.
                m_magnification *= 1.0 + gesture->value();
                if (!m_pinchStart) {
                    m_pinchStart = m_radio.zoom();
                }
                const double best = spectrum_rules::pinchZoom(*m_pinchStart, m_magnification,
                                                              RadioEngine::kZoomLevels);
                // Many pinch events land on the same level, and those leave the engine alone.
                if (best != m_radio.zoom()) {
                    m_radio.setZoom(best);
                }
                return true;
            }
            case Qt::EndNativeGesture:
                m_pinchStart.reset();
                m_magnification = 1.0;
                return true;
            default:
                return false;
        }
    }
    return false;
}
