// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

// A small widget's own drawing, kept as an image while what it shows stays the same. For the
// controls over the live spectrum: they sit on a picture that changes 25 times a second, so Qt
// repaints them with every frame, and shaping their text and rasterising their symbols each
// time cost more than drawing the image.
class PaintCache {
public:
    // Draws the picture for `key` at the painter's origin, first painting it with `paint` (into
    // a transparent image of `size` at the painter's pixel ratio) when the key, the size or the
    // ratio changed. The key must name everything the drawing depends on.
    void draw(QPainter& painter, QSize size, const QString& key,
              const std::function<void(QPainter&)>& paint);

private:
    QString m_key;
    QImage m_image;
};
