// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QScrollArea;

// True when SONDRELIX_SNAPSHOT is in the environment, with any value (also an empty one). Read
// each time, as a Scroll is built.
bool snapshotLayoutRequested();

// The vertical scroll container of the screens. Normally a scroll area with visible indicators.
// For screenshots (SONDRELIX_SNAPSHOT set) the content is instead laid out in a fixed frame:
// the same width it would get in the scroll area, top-aligned, and cut off below, so images
// start at the top and show no scroll bars. Content that cannot take the width is centred.
class Scroll : public QWidget {
    Q_OBJECT

public:
    explicit Scroll(QWidget* content, QWidget* parent = nullptr);

    bool isSnapshotLayout() const { return m_area == nullptr; }
    QScrollArea* scrollArea() const { return m_area; }
    QWidget* content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSnapshotContent();

    QWidget* m_content;
    QScrollArea* m_area = nullptr;
};
