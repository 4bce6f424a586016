// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>

// Cutting text with an ellipsis in painted widgets. Use these instead of
// QFontMetrics::elidedText: while the layout audit is on they note each cut they make, so the
// audit can tell a drawn text that was cut from one that is whole. A cut is a fault unless the
// place says it may elide.
enum class MayElide { no, yes };

QString elideText(const QFontMetricsF& metrics, const QString& text, Qt::TextElideMode mode,
                  qreal width, MayElide may = MayElide::no);
QString elideText(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode,
                  int width, MayElide may = MayElide::no);

class QPainter;
class QRectF;

// Tells the layout audit that `text` shows in `box` (in the painter's coordinates) although it
// was not drawn here as text: a cached image of a label, for one. Does nothing but one test
// unless the audit is looking at this drawing.
void noteDrawnText(const QPainter& painter, const QRectF& box, const QString& text);

namespace AuditText {

// One cut made by elideText: the whole text, what it was cut to, the width it had and needed.
struct Cut {
    QString full;
    QString shown;
    double width = 0;
    double needed = 0;
    bool mayElide = false;
};

// The latest cut that gave `shown`, noted while the audit is on (never otherwise). Main thread.
std::optional<Cut> cutTo(const QString& shown);

// Where noteDrawnText reports while the audit looks at one widget's drawing; null otherwise.
class Listener {
public:
    virtual void drawnText(const QPainter& painter, const QRectF& box, const QString& text) = 0;

protected:
    ~Listener() = default;
};
void setListener(Listener* listener);

}  // namespace AuditText
