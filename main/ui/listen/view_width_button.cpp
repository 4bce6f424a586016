// SPDX-License-Identifier: MIT
#include "ui/listen/view_width_button.h"

#include <algorithm>
#include <cmath>

#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "core/engine/radio_engine.h"
#include "core/radio/view_width.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/listen/plot_button.h"

// Shows the engine's current view width on a button and offers each width in a popup menu. A
// choice goes only to the engine; the button text and the tick in the menu follow when
// viewWidthChanged calls refresh, so a change made elsewhere shows up the same way. The menu
// entries are built once, and each carries its width as an int for refresh to compare.
ViewWidthButton::ViewWidthButton(RadioEngine& radio, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    // Wide enough for the longest label, so the chip keeps its size as the width changes.
    double widest = 0;
    for (ViewWidth w : kAllViewWidths) {
        widest = std::max(
            widest, QFontMetricsF(designFont(11, QFont::Medium, true)).horizontalAdvance(label(w)));
    }
    // Rounded up before the padding, so a longest label of 41.3 gives 42 + 12 = 54 and isn't cut
    // by a fraction of a pixel.
    m_button = new PlotButton(QString(), QString(),
                              QSize(static_cast<int>(std::ceil(widest)) + 12, 18), this);
    m_button->setToolTip(QStringLiteral("How much of the radio spectrum you see at once."));
    m_button->setAccessibleName(QStringLiteral("View width"));
    row->addWidget(m_button);
    m_menu = new QMenu(this);
    auto* group = new QActionGroup(m_menu);
    for (ViewWidth w : kAllViewWidths) {
        QAction* action = m_menu->addAction(label(w));
        action->setCheckable(true);
        action->setData(static_cast<int>(w));
        group->addAction(action);
        // Bound to triggered, which setChecked doesn't emit, so the ticks set in refresh never
        // come back here as a new choice.
        connect(action, &QAction::triggered, this, [this, w] { m_radio.setViewWidth(w); });
    }
    connect(m_button, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height()))); });
    connect(&m_radio, &RadioEngine::viewWidthChanged, this, &ViewWidthButton::refresh);
    // Needs the button and the filled menu, so it runs last; until then the button has no text.
    refresh();
}

void ViewWidthButton::refresh() {
    m_button->setText(label(m_radio.viewWidth()));
    for (QAction* action : m_menu->actions()) {
        action->setChecked(action->data().toInt() == static_cast<int>(m_radio.viewWidth()));
    }
}

void ViewWidthButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& t = themeFor(this);
    m_panel.draw(painter, size(), QString::number(t.stroke.rgba()), [this, &t](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedPanel(p, rect(), 6, withOpacity(Qt::black, 0.55), t.stroke, 0.5);
    });
}
