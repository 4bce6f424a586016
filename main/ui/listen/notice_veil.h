// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

// The frosted glass behind the spectrum card's notices: a blurred, darkened copy of the live
// picture under it. The copy is taken at a quarter of the size and cached; it is taken again
// when the veil is resized and, while frames keep arriving, at most twice a second. The veil is
// opaque, so the plots under it are not painted through it.
class NoticeVeil : public QWidget {
    Q_OBJECT

public:
    // `behind`: the widgets the veil covers, in painting order, siblings of the veil.
    NoticeVeil(QList<QWidget*> behind, QWidget* parent);
    // A new frame arrived under the veil.
    void pictureChanged();
    const QImage& frost() const { return m_frost; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeFrost();

    QList<QPointer<QWidget>> m_behind;
    QImage m_frost;
    QElapsedTimer m_taken;
    bool m_pending = false;
};
