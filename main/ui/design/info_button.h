// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>

#include "ui/design/buttons.h"

// The popover an InfoButton opens: the title, then the text wrapped over as many lines as it
// needs, 280 wide with 14 of padding. A popup window: clicking outside closes it.
class InfoPopover : public QFrame {
    Q_OBJECT

public:
    InfoPopover(const QString& title, const QString& text, QWidget* parent = nullptr);

    PopoverGeometry geometryNow() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString m_title;
    QString m_text;
};

// A borderless "info.circle" button; pressing it opens (or closes) a popover under it with the
// title and an explanation. Dismissing the popover closes it again.
class InfoButton : public DesignButton {
    Q_OBJECT

public:
    InfoButton(const QString& title, const QString& text, QWidget* parent = nullptr);

    bool isShown() const { return m_show; }
    InfoPopover* popover() const { return m_popover; }

    QSize sizeHint() const override;
    QPainterPath shape() const override;

    static constexpr double kSymbolPt = 13;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setShown(bool show);

    QString m_title;
    QString m_text;
    bool m_show = false;
    InfoPopover* m_popover = nullptr;
};
