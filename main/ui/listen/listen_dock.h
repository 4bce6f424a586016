// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QWidget>

class BookmarkStore;
class DockSlider;
class QButtonGroup;
class QSlider;
class DockSwitch;
class RadioEngine;

// The control strip at the bottom of the Listen screen, in three widths (140 or 96 pt sliders
// with the view-width picker, 80 pt without); the widest whose ideal width fits is shown. The
// narrowest closes the gaps between its groups from 24 to 12 points when it would not fit.
class ListenDock : public QWidget {
    Q_OBJECT

public:
    ListenDock(RadioEngine& radio, BookmarkStore* bookmarks, QWidget* parent = nullptr);
    // The variant shown now (0 widest .. 2 narrowest).
    int variant() const { return m_variant; }
    QWidget* variantWidget(int index) const { return m_variants[static_cast<size_t>(index)]; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The variant shown changed (to one with or without the view-width picker).
    void variantChanged(int variant);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeVariant(double slider, bool showWidth);
    void choose();

    RadioEngine& m_radio;
    BookmarkStore* m_bookmarks;
    std::array<QWidget*, 3> m_variants{};
    int m_variant = 0;
};
