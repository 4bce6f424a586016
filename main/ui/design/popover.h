// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QFrame>
#include <QPointer>

#include "ui/design/popover_rules.h"

// A popover anchored to a widget: a popup window (clicking outside closes it) that opens centred
// below or above its anchor, as the caller asks, and stays on the screen (see placePopover).
// Escape closes it and gives the keyboard focus back to the anchor. The popover is a child of
// the anchor and dies with it; open() can be called again after it closed.
class Popover : public QFrame {
    Q_OBJECT

public:
    explicit Popover(QWidget* anchor, PopoverEdge edge = PopoverEdge::below);

    // Puts `content` inside the popover, padded by kPadding on every side. The popover takes
    // ownership; a previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    QWidget* anchor() const { return m_anchor; }
    PopoverEdge edge() const { return m_edge; }
    void setEdge(PopoverEdge edge) { m_edge = edge; }
    // The side the last open() chose (the other one when the asked side had no room).
    PopoverEdge openedEdge() const { return m_openedEdge; }

    // Sizes the popover to its content, places it by the anchor and shows it. The widget the
    // focus pick names gets the keyboard focus (a list's current choice); without one, the
    // first widget of the content that takes the focus.
    void open();
    // What open() gives the focus to; asked at each open. May return null.
    void setFocusPick(std::function<QWidget*()> pick) { m_focusPick = std::move(pick); }

    static constexpr int kPadding = 14;

Q_SIGNALS:
    // The popover was closed: Escape, a click outside, or close().
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QWidget> m_anchor;
    QWidget* m_content = nullptr;
    PopoverEdge m_edge;
    PopoverEdge m_openedEdge;
    std::function<QWidget*()> m_focusPick;
};
