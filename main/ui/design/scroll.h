// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QScrollArea;

// True when SONDRELIX_SNAPSHOT is in the environment, with any value (also an empty one). Read
// each time, as a Scroll is built.
bool snapshotLayoutRequested();

// The vertical scroll container of the screens. Normally a scroll area with visible indicators.
// For screenshots (SONDRELIX_SNAPSHOT set) the content is instead laid out top-aligned and
// horizontally centred in a fixed frame and clipped, so images start at the top, show no
// scroll bars, and cut off what does not fit.
class Scroll : public QWidget {
    Q_OBJECT

public:
    explicit Scroll(QWidget* content, QWidget* parent = nullptr);

    bool isSnapshotLayout() const { return m_area == nullptr; }
    QScrollArea* scrollArea() const { return m_area; }
    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
    QScrollArea* m_area = nullptr;
};
