// SPDX-License-Identifier: MIT
#pragma once

#include "ui/design/buttons.h"

class LiveDot;

// One row of the sidebar: symbol, title, subtitle and, while live, the live mark. A status line
// stays on one line: where its full form does not fit the row shows its compact form. A subtitle
// with no form that fits takes a second line (the row grows for it), and only what two lines
// cannot hold is cut. The row draws its own highlight (a soft rounded fill)
// instead of using a list selection, so that highlighting follows the window's screen alone.
class SidebarRow : public DesignButton {
    Q_OBJECT

public:
    SidebarRow(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    // `compact`, when given, is the same status said in fewer letters.
    void setSubtitle(const QString& subtitle, const QString& compact = QString());
    void setHighlighted(bool on);
    void setLive(bool on);
    void setOffline(bool on);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString compactSubtitle() const { return m_compact; }
    bool highlighted() const { return m_highlighted; }
    bool live() const { return m_live; }
    bool offline() const { return m_offline; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QPainterPath shape() const override;
    // The subtitle as drawn at a row width: one line (the full form or the compact one), or two.
    QStringList subtitleLines(int width) const;

protected:
    // A title someone else chose (a station's own name) may be any length: cut to the row, with
    // the whole title on hover. A title the program chose always fits.
    void setTitleMayElide(bool on);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLiveDot();
    // Where the texts may go across a row `width` wide.
    double textLeft() const;
    double textRight(int width) const;

    QString m_symbol;
    QString m_title;
    QString m_subtitle;
    QString m_compact;
    bool m_highlighted = false;
    bool m_live = false;
    bool m_offline = false;
    bool m_titleMayElide = false;
    LiveDot* m_liveDot = nullptr;  // made the first time the row goes live
};
