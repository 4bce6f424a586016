// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QUuid>
#include <QWidget>

class ThumbnailCache;
struct Theme;
class QPainter;

// A recording's spectrogram picture, stretched to the frame it is given, or while there is none
// the dark scope ground: with a spinner while a picture is on its way, plain once none came.
// The detail pane shows one with the playhead over it; the list rows paint the same way.
class Thumbnail : public QWidget {
    Q_OBJECT

public:
    Thumbnail(ThumbnailCache* cache, QWidget* parent = nullptr);

    void setRecording(const QUuid& id);
    // A picture is being drawn for this entry (the library's render has not ended yet).
    void setRenderPending(bool pending);
    // The playhead's x in widget coordinates; none hides it.
    void setPlayhead(std::optional<double> x);
    std::optional<double> playhead() const { return m_playhead; }

    // Draws a picture, or the placeholder, into `rect` clipped to radius `radius`; a spinning
    // placeholder shows the spinner at `step` (SpinnerClock).
    static void paint(QPainter& painter, const QRectF& rect, double radius, const QImage& image,
                      bool spinning, const Theme& theme, int step = 0);
    // Eight spokes fading round the circle, the brightest one `step` eighths of a turn on.
    static void paintSpinner(QPainter& painter, const QPointF& centre, double radius,
                             const QColor& color, int step = 0);

Q_SIGNALS:
    // A click at x, in widget coordinates.
    void clicked(double x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ThumbnailCache* m_cache;
    QUuid m_id;
    bool m_renderPending = false;
    std::optional<double> m_playhead;
    bool m_spinning = false;  // the last paint drew the spinner
};
