// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QStringList>

class QWidget;

// The layout audit's look at the widgets themselves, taken once the layout has settled: every
// shown widget of the given windows is drawn once more into a probe that keeps the texts it
// draws, and the findings are
//   - a drawn text whose ink passes what its widget can show (its own rectangle, the painter's
//     clip and every ancestor's rectangle; a scroll area clips only along axes a person can
//     scroll, so not along one whose scroll bar is turned off), also when all of it lands
//     outside its widget where its parent would have shown it,
//   - a wrapping label given less height than its lines need,
//   - a text cut with an ellipsis (elideText) in a widget not marked auditMayElide,
//   - a text drawn over another text that the same widget drew, or under one of its own children,
//   - a widget whose frame passes its parent's in either direction (again except along the axes
//     a person can scroll).
// Each line names the screen, the widget (class, object name and nearest audit tag), the text
// and the sizes; see AuditRules. Main thread only; costs nothing until called.
namespace LayoutAuditScan {

QStringList problems(const QList<QWidget*>& windows);

// The texts one widget draws when painted (its children left out), in order, as the audit sees
// them: blank ones left out, a text shown as an image of it included.
QStringList drawnTexts(QWidget* widget);

}  // namespace LayoutAuditScan
