// SPDX-License-Identifier: MIT
#include "core/engine/engine_capture.h"

#include "core/engine/radio_engine.h"

// Puts display states into a RadioEngine without a receiver: the device list and status go through
// the engine's setters, while aircraft are written straight into its fields, with the change
// signals emitted by hand.
void EngineCapture::pretendReceiver(RadioEngine& engine) {
    if (engine.m_devices.empty()) {
        engine.setDevices({msi_device_info_t{}});
    }
    if (engine.m_activity == Activity::idle) {
        engine.setStatus(QStringLiteral("Ready"));
    }
}

void EngineCapture::showAircraft(RadioEngine& engine, const std::vector<Aircraft>& list) {
    engine.m_aircraft = list;
    Q_EMIT engine.aircraftChanged();
    int total = 0;
    for (const Aircraft& a : list) {
        total += a.messages;
    }
    engine.m_aircraftMessages = total;
    Q_EMIT engine.aircraftMessagesChanged();
}
