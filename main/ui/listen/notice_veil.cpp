// SPDX-License-Identifier: MIT
#include "ui/listen/notice_veil.h"

#include <algorithm>
#include <vector>

#include <QPainter>

#include "ui/design/theme.h"

namespace {

constexpr int kShrink = 4;        // the copy is a quarter of the veil's size
constexpr int kRefreshMs = 500;   // at most two new copies a second
constexpr double kDarken = 0.55;  // the ink over the blur, so the notice's text reads

// Three passes of a 5-tap box in each direction: close to a Gaussian of about 10 pt at the
// veil's size.
void blur(QImage& image) {
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> line(static_cast<size_t>(std::max(w, h)));
    auto pass = [&](auto get, auto set, int n) {
        for (int i = 0; i < n; ++i) {
            line[static_cast<size_t>(i)] = get(i);
        }
        for (int i = 0; i < n; ++i) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int k = -2; k <= 2; ++k) {
                const QRgb p = line[static_cast<size_t>(std::clamp(i + k, 0, n - 1))];
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
                a += qAlpha(p);
            }
            set(i, qRgba(r / 5, g / 5, b / 5, a / 5));
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            pass([row](int i) { return row[i]; }, [row](int i, QRgb p) { row[i] = p; }, w);
        }
        for (int x = 0; x < w; ++x) {
            pass([&image,
                  x](int i) { return reinterpret_cast<const QRgb*>(image.constScanLine(i))[x]; },
                 [&image, x](int i, QRgb p) { reinterpret_cast<QRgb*>(image.scanLine(i))[x] = p; },
                 h);
        }
    }
}

}  // namespace

NoticeVeil::NoticeVeil(QList<QWidget*> behind, QWidget* parent) : QWidget(parent) {
    for (QWidget* w : behind) {
        m_behind.append(w);
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NoticeVeil::pictureChanged() {
    if (m_taken.isValid() && m_taken.elapsed() < kRefreshMs) {
        return;
    }
    takeFrost();
    update();
}

void NoticeVeil::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Not from inside the resize: rendering the plots would send them their own pending layout
    // events from within this one. Once the event loop is back, one copy for any number of
    // resizes.
    if (m_pending) {
        return;
    }
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            takeFrost();
            update();
        },
        Qt::QueuedConnection);
}

void NoticeVeil::takeFrost() {
    m_taken.start();
    const QSize small(std::max(1, width() / kShrink), std::max(1, height() / kShrink));
    if (width() < 1 || height() < 1) {
        m_frost = QImage();
        return;
    }
    QImage image(small, QImage::Format_ARGB32_Premultiplied);
    image.fill(themeFor(this).scope);
    {
        QPainter painter(&image);
        painter.scale(static_cast<double>(small.width()) / width(),
                      static_cast<double>(small.height()) / height());
        for (const QPointer<QWidget>& w : m_behind) {
            if (w && w->isVisible()) {
                w->render(&painter, w->geometry().topLeft() - geometry().topLeft(), QRegion(),
                          QWidget::DrawChildren);
            }
        }
    }
    blur(image);
    m_frost = image;
}

void NoticeVeil::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& theme = themeFor(this);
    painter.fillRect(rect(), theme.scope);
    if (!m_frost.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_frost);
    }
    painter.fillRect(rect(), withOpacity(theme.ink, kDarken));
}
