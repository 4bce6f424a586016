// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QWidget>

// A segmented picker: one segment per title, the chosen one raised. Click a segment, or give it
// keyboard focus and use Left/Right. The owner holds the choice: setCurrent() never emits, a
// user's pick comes back through picked().
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(const QStringList& titles, QWidget* parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    // The segment's rectangle, in widget coordinates.
    QRectF segmentRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick(int index);
    QStringList m_titles;
    std::vector<double> m_widths;
    int m_current = 0;
};
