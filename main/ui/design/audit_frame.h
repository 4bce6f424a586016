// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <vector>

#include <QRectF>
#include <QString>

class QWidget;

// Tags that large views carry for the layout audit. With the audit off (SONDRELIX_LAYOUT_AUDIT
// unset) a tag only names the widget and records nothing. With it on (any value, even empty),
// every move, resize or show of a tagged widget records its frame in window coordinates under
// the key "<name>#<id>", where an empty id is replaced by a six-character id fixed for the
// widget's life. Main thread only.
namespace AuditTags {

// Read from the environment once, then fixed.
bool enabled();

// "<name>#<id>", or "<name>#<uid>" when id is empty.
QString key(const QString& name, const QString& id, const QString& uid);

// Six upper-case hexadecimal digits from a fresh random UUID.
QString makeUid();

// Replaces the key's list with the one frame.
void record(const QString& name, const QString& id, const QRectF& frame);

// Everything recorded so far; keys are never removed during a run.
const std::map<QString, std::vector<QRectF>>& frames();

// The frames recorded while their window had the size it has now (and those given to record()
// by hand). A view that left the screen before its window was resized was laid out for the old
// size and tells nothing about the window as it is (nor do the views of a closed window); one
// that left after keeps its last frame here too. Given a window, only the frames recorded in it
// (and those by hand): a sheet's views are placed in the sheet, not in the window under it.
std::map<QString, std::vector<QRectF>> framesAtWindowSize(const QWidget* window = nullptr);

// Records the current frame of every tagged widget that is shown (for a report taken after the
// layout has settled, since a widget whose ancestor moved gets no event of its own).
void recordAll();

// The key a widget was tagged with, or empty.
QString keyOf(const QWidget* widget);

// Whether the widget's text may be cut with an ellipsis (see auditMayElide).
bool mayElide(const QWidget* widget);

}  // namespace AuditTags

// Tags `widget` with a tag name and id; returns the widget for chaining.
QWidget* auditFrame(QWidget* widget, const QString& name, const QString& id = QString());

// Marks a widget whose text is meant to be cut with an ellipsis when its room runs out, so that
// the layout audit does not report the cut. Text cut off without an ellipsis is still reported.
// Costs one property whether the audit is on or not; returns the widget for chaining.
void markMayElide(QWidget* widget);
template <typename W>
W* auditMayElide(W* widget) {
    markMayElide(widget);
    return widget;
}
