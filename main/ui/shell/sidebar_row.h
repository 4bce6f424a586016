// SPDX-License-Identifier: MIT
#pragma once

#include "ui/design/buttons.h"

class LiveDot;

// One row of the sidebar: symbol, title, one-line subtitle and, while live, the live mark. The
// row draws its own highlight (a soft rounded fill) instead of using a list selection, so that
// highlighting follows the window's screen alone.
class SidebarRow : public DesignButton {
    Q_OBJECT

public:
    SidebarRow(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setHighlighted(bool on);
    void setLive(bool on);
    void setOffline(bool on);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool highlighted() const { return m_highlighted; }
    bool live() const { return m_live; }
    bool offline() const { return m_offline; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLiveDot();

    QString m_symbol;
    QString m_title;
    QString m_subtitle;
    bool m_highlighted = false;
    bool m_live = false;
    bool m_offline = false;
    LiveDot* m_liveDot = nullptr;  // made the first time the row goes live
};
