// SPDX-License-Identifier: MIT
#include "ui/design/audit_text.h"

#include <QHash>

#include "ui/design/audit_frame.h"

namespace {

// Not owned. Whoever registers a listener must set this back to null before the listener goes
// away, as noteDrawnText checks nothing but null.
AuditText::Listener* g_listener = nullptr;

// Keyed by what was drawn: the audit meets the cut text again among the texts a widget draws.
QHash<QString, AuditText::Cut>& cuts() {
    static QHash<QString, AuditText::Cut> noted;
    return noted;
}

void note(const QString& full, const QString& shown, double width, double needed, MayElide may) {
    // insert replaces an entry with the same key, so when two texts are cut to the same result,
    // the later one's width and mayElide flag win.
    cuts().insert(shown, {full, shown, width, needed, may == MayElide::yes});
}

}  // namespace

QString elideText(const QFontMetricsF& metrics, const QString& text, Qt::TextElideMode mode,
                  qreal width, MayElide may) {
    QString shown = metrics.elidedText(text, mode, width);
    // Text that fits comes back from elidedText unchanged, so only real cuts are noted, and the
    // full width is measured only while the audit is on.
    if (AuditTags::enabled() && shown != text) {
        note(text, shown, width, metrics.horizontalAdvance(text), may);
    }
    return shown;
}

QString elideText(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode,
                  int width, MayElide may) {
    QString shown = metrics.elidedText(text, mode, width);
    if (AuditTags::enabled() && shown != text) {
        note(text, shown, width, metrics.horizontalAdvance(text), may);
    }
    return shown;
}

void noteDrawnText(const QPainter& painter, const QRectF& box, const QString& text) {
    if (g_listener != nullptr) {
        g_listener->drawnText(painter, box, text);
    }
}

namespace AuditText {

void setListener(Listener* listener) {
    g_listener = listener;
}

std::optional<Cut> cutTo(const QString& shown) {
    const auto found = cuts().constFind(shown);
    if (found == cuts().constEnd()) {
        return std::nullopt;
    }
    // Returned as a copy, so a cut noted later cannot change or invalidate what the caller holds.
    return *found;
}

}  // namespace AuditText
