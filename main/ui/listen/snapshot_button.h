// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ui/design/popover.h"
#include "ui/listen/paint_cache.h"

class PlotButton;
class QThreadPool;
class RadioEngine;

// The camera in the spectrum's corner: renders the snapshot card at 2x, then encodes and writes
// the PNG on a worker (so the window never waits for the disk) and opens a popover with the
// picture, "Copy" and "Show in file manager". Only while listening or replaying.
class SnapshotButton : public QWidget {
    Q_OBJECT

public:
    explicit SnapshotButton(RadioEngine& radio, QWidget* parent = nullptr);
    PlotButton* button() const { return m_button; }
    Popover* popover() const { return m_popover; }
    // Renders and starts saving one snapshot; false when nothing could be rendered.
    bool take();

    // Encodes and writes `image` as "<folder>/<stem>.png" under a free name (QSaveFile); returns
    // the path, or an empty text on failure. Any thread; callers serialise it.
    static QString save(const QImage& image, const QString& folder, const QString& stem);
    // The single worker thread that writes snapshots, one after the other, so that two shots in
    // the same second see each other's file and get different names.
    static QThreadPool& writer();

Q_SIGNALS:
    // A snapshot was written (path) or failed (empty path).
    void saved(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showPopover(const QString& path, const QImage& image);

    RadioEngine& m_radio;
    PlotButton* m_button;
    QPointer<Popover> m_popover;
    PaintCache m_panel;
};
