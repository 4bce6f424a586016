// SPDX-License-Identifier: MIT
#include "ui/activity/activity_refresh.h"

#include <QMetaMethod>

#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/design/theme.h"

ActivityRefresh::ActivityRefresh(std::function<void()> refresh, QObject* parent)
    : CoalescedCall(std::move(refresh), parent) {
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, &CoalescedCall::request);
}

void ActivityRefresh::watch(ActivityLog* log, RadioEngine* radio) {
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("request()"));
    for (QObject* source : {static_cast<QObject*>(log), static_cast<QObject*>(radio)}) {
        if (!source) {
            continue;
        }
        // Every "…Changed" signal: what the screens show can depend on any of them.
        const QMetaObject* meta = source->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0
                && QByteArray(m.name()).endsWith("Changed")) {
                // The spectrum and the waterfall change many times a second while listening and
                // nothing on these screens shows them.
                const QByteArray name = m.name();
                if (name == "spectrumChanged" || name == "waterfallRevisionChanged"
                    || name == "signalDBChanged" || name == "noiseFloorChanged"
                    || name == "statsChanged") {
                    continue;
                }
                connect(source, m, this, slot);
            }
        }
    }
}
