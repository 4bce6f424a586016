// SPDX-License-Identifier: MIT
#include "ui/design/popover.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"

namespace {

// The first widget of `root` (itself included) that Tab would stop at, or null.
QWidget* firstFocusable(QWidget* root) {
    // The content is null until setContent() is given a widget.
    if (root == nullptr) {
        return nullptr;
    }
    if (root->focusPolicy() & Qt::TabFocus) {
        return root;
    }
    // The focus chain is a ring through the whole window, so the walk ends on coming back to root,
    // and widgets outside root are passed over.
    for (QWidget* w = root->nextInFocusChain(); w != nullptr && w != root;
         w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

Popover::Popover(QWidget* anchor, PopoverEdge edge)
    : QFrame(anchor, Qt::Popup), m_anchor(anchor), m_edge(edge), m_openedEdge(edge) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);
}

void Popover::setContent(QWidget* content) {
    if (content == m_content) {
        return;
    }
    // Deleting the old content also takes it out of the layout. The check above keeps a widget
    // that is set twice from being deleted and then added again.
    delete m_content;
    m_content = content;
    if (content != nullptr) {
        layout()->addWidget(content);
    }
}

void Popover::open() {
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    QRect anchorRect;
    QRect available;
    if (m_anchor != nullptr) {
        anchorRect = QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
        if (const QScreen* screen = m_anchor->screen()) {
            available = screen->availableGeometry();
        }
        // Within the anchor's window where it has room: a popover belongs to its window, and
        // one reaching past the window's edge looks left behind by it. It keeps the margin the
        // screens keep inside the window; one pushed flush against the window's edge looks stuck
        // to it.
        const QWidget* window = m_anchor->window();
        const QRect inside = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        const int margin = int(Space::m);
        // Tries the window less its margin first, then the whole window, each cut to the screen.
        // The first with room for the popover replaces the screen area; if neither has it, the
        // screen area stands.
        for (const QRect& keep : {inside.adjusted(margin, margin, -margin, -margin), inside}) {
            const QRect room = available.isEmpty() ? keep : keep.intersected(available);
            if (room.width() >= size.width() && room.height() >= size.height()) {
                available = room;
                break;
            }
        }
    }
    const PopoverPlacement placement = placePopover(anchorRect, size, m_edge, available);
    m_openedEdge = placement.edge;
    setGeometry(QRect(placement.topLeft, size));
    show();
    raise();
    activateWindow();
    QWidget* target = m_focusPick ? m_focusPick() : nullptr;
    // The pick may name a widget that is disabled or outside this popover; the first focusable
    // widget of the content then takes its place.
    if (target == nullptr || !target->isEnabled() || !isAncestorOf(target)) {
        target = firstFocusable(m_content);
    }
    if (target != nullptr) {
        target->setFocus(Qt::PopupFocusReason);
    }
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        // Closing hides the popover, so dismissed() is emitted before the anchor gets the focus
        // back.
        close();
        if (m_anchor != nullptr) {
            m_anchor->setFocus(Qt::PopupFocusReason);
        }
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::paintEvent(QPaintEvent*) {
    const Theme& t = themeFor(this);
    QPainter p(this);
    p.fillRect(rect(), buttonFace(t));
    p.setPen(QPen(t.stroke, 1));
    // Half a pixel in, the 1 wide pen covers the outermost row of pixels instead of straddling the
    // edge.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // Emitted on hiding, which Escape, a click outside and close() all lead to, so none of them
    // needs to emit it itself.
    Q_EMIT dismissed();
}
