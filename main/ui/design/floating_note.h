// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

class QTimer;
class ThemedLabel;

// A short note that floats for a few seconds just under a control, over whatever lies there,
// and takes no clicks: what the control did that a person might not expect (a typed frequency
// the receiver cannot reach, say). It lives on the control's window, so no card clips it, stays
// inside that window, and goes with the control. Showing it again replaces the text and starts
// its time afresh. Plain text.
class FloatingNote : public QWidget {
    Q_OBJECT

public:
    explicit FloatingNote(QWidget* anchor);

    void showNote(const QString& text, int ms = kShownMs);
    // The same just under `area` (in the control's coordinates), a part of the control such as
    // one row's button.
    void showNoteUnder(const QRect& area, const QString& text, int ms = kShownMs);
    QString text() const;

    static constexpr int kShownMs = 6000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_anchor;
    QRect m_area;  // under this part of the anchor; null: the whole anchor
    ThemedLabel* m_label;
    QTimer* m_timer;
};
