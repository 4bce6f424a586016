// SPDX-License-Identifier: MIT
#include "ui/design/audit_rules.h"

#include <algorithm>
#include <cmath>

namespace AuditRules {

namespace {

// Turns measured rectangles and widths into the audit's one-line findings, and holds the small
// geometric and text tests that decide some of them. The scan calls overflow(), openAlong() and
// cutLeavesTooLittle() to judge, then passes the same values to a line builder. Nothing is stored
// between calls. The scan gathers the lines in a set, so two findings with identical wording
// become one and the wording also sets their order.
QString whole(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // Adding 0.0 turns negative zero into plain zero, so -0.4 prints as "0" and not "-0".
    return QString::number(std::trunc(value) + 0.0, 'f', 0);
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// Each number is truncated by itself, so the printed width can differ from the printed edges: left
// 10.6 and width 9.8 give "x 10…20 w 9".
QString box(const QRectF& r) {
    const QChar through(0x2026);
    return QStringLiteral("x ") + whole(r.left()) + through + whole(r.right())
           + QStringLiteral(" w ") + whole(r.width()) + QStringLiteral(" y ") + whole(r.top())
           + through + whole(r.bottom()) + QStringLiteral(" h ") + whole(r.height());
}

// The comparison is strict: with a slack of 0.5 and an outer right edge at 100, an inner edge at
// 100.5 still fits and one at 100.75 overflows.
Overflow overflow(const QRectF& inner, const QRectF& outer, double slack) {
    Overflow o;
    o.horizontal = inner.left() < outer.left() - slack || inner.right() > outer.right() + slack;
    o.vertical = inner.top() < outer.top() - slack || inner.bottom() > outer.bottom() + slack;
    return o;
}

QRectF openAlong(const QRectF& outer, bool horizontal, bool vertical) {
    // Large enough to hold any window, small enough that width and height stay exact.
    constexpr double kFar = 1e7;
    QRectF open = outer;
    if (horizontal) {
        // Setting one edge of a QRectF leaves the opposite edge in place and changes the size, so
        // both have to be set; the other axis keeps its limits.
        open.setLeft(-kFar);
        open.setRight(kFar);
    }
    if (vertical) {
        open.setTop(-kFar);
        open.setBottom(kFar);
    }
    return open;
}

QString cutLine(const QString& where, const QString& who, const QString& text, const QRectF& ink,
                const QRectF& shown) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(text)
           + QStringLiteral(" is cut off: drawn ") + box(ink) + QStringLiteral(", shown ")
           + box(shown);
}

QString overLine(const QString& where, const QString& who, const QString& top, const QString& under,
                 const QRectF& overlap) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(top)
           + QStringLiteral(" is drawn over text ") + quoted(under) + QStringLiteral(" at ")
           + box(overlap);
}

// The needed width is rounded up and the available one down, so a shortage under one point still
// shows: 100.2 needed in 100 reads "needs w 101, has w 100", not two equal numbers.
QString elidedLine(const QString& where, const QString& who, const QString& full,
                   const QString& shown, double needed, double width) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(full)
           + QStringLiteral(" is elided to ") + quoted(shown) + QStringLiteral(": needs w ")
           + whole(std::ceil(needed)) + QStringLiteral(", has w ") + whole(width);
}

bool cutLeavesTooLittle(const QString& full, const QString& shown) {
    const auto letters = [](const QString& text) {
        int n = 0;
        for (const QChar c : text) {
            if (!c.isSpace() && c != QChar(0x2026)) {
                ++n;
            }
        }
        return n;
    };
    // The smaller limit spares short texts shown whole: "Idle" has four letters and keeps four, so
    // it passes, while "Id…" keeps two of four and fails. A long text passes once six are left, as
    // in "Aircra…".
    return letters(shown) < std::min(kMinKeptCharacters, letters(full));
}

QString elidedAwayLine(const QString& where, const QString& who, const QString& full,
                       const QString& shown, double width) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(full)
           + QStringLiteral(" is elided away to ") + quoted(shown) + QStringLiteral(": has w ")
           + whole(width);
}

QString keptCutLine(const QString& where, const QString& who, const QString& full,
                    const QString& kept, const QString& shown, double needed, double width) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(full)
           + QStringLiteral(" is elided into the words it keeps whole ") + quoted(kept)
           + QStringLiteral(" to ") + quoted(shown) + QStringLiteral(": needs w ")
           + whole(std::ceil(needed)) + QStringLiteral(", has w ") + whole(width);
}

// The scan passes the room inside the field's frame and margins as `width`, so the number printed
// is less than the widget's own width.
QString fieldCutLine(const QString& where, const QString& who, const QString& text, double needed,
                     double width) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(text)
           + QStringLiteral(" is cut off in its field: needs w ") + whole(std::ceil(needed))
           + QStringLiteral(", has w ") + whole(width);
}

// `child` goes in without quotes because it is a description of a widget, which may already hold a
// quoted object name, and not a drawn text.
QString underLine(const QString& where, const QString& who, const QString& text,
                  const QString& child, const QRectF& overlap) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(text)
           + QStringLiteral(" is drawn under ") + child + QStringLiteral(" at ") + box(overlap);
}

QString tallerLine(const QString& where, const QString& who, const QString& text, double needed,
                   double height) {
    return where + QStringLiteral(": ") + who + QStringLiteral(": text ") + quoted(text)
           + QStringLiteral(" is cut off below: needs h ") + whole(std::ceil(needed))
           + QStringLiteral(", has h ") + whole(height);
}

// Has no leading place, unlike the other lines: the sheet is a window itself, and its class opens
// the line.
QString sheetLine(const QString& who, const QSizeF& sheet, const QString& window,
                  const QSizeF& windowSize) {
    return who + QStringLiteral(": sheet w ") + whole(sheet.width()) + QStringLiteral(" h ")
           + whole(sheet.height()) + QStringLiteral(" is larger than its window ") + window
           + QStringLiteral(" w ") + whole(windowSize.width()) + QStringLiteral(" h ")
           + whole(windowSize.height());
}

// The scan judges against the parent's rectangle opened along its scrolling axes but prints the
// real one, so the boxes may also differ along an axis that was not at fault.
QString pastParentLine(const QString& where, const QString& who, const QRectF& frame,
                       const QString& parent, const QRectF& parentFrame) {
    return where + QStringLiteral(": ") + who + QLatin1Char(' ') + box(frame)
           + QStringLiteral(" is drawn past its parent ") + parent + QLatin1Char(' ')
           + box(parentFrame);
}

}  // namespace AuditRules
