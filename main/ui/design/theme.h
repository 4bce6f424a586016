// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QColor>
#include <QObject>
#include <QStringView>

// The colour tokens. There are two fixed themes, light and dark; `Theme::current()` is the one the
// window shows, swapped as a whole when the appearance changes. Painted widgets read the current
// theme at paint time, so a swap followed by a repaint is all a change of appearance needs.
//
// Shades with alpha (textPrimary, textDim, textFaint, stroke, fill) stand for the desktop's
// semantic label/separator colours and are meant to be drawn over the window's ground.
struct Theme {
    bool isDark = false;

    QColor ink;         // the main window's background
    QColor sidebar;     // the sidebar's ground (a flat stand-in for a translucent material)
    QColor card;        // control background: text fields, bordered buttons
    QColor cardRaised;  // the same as card
    QColor scope;       // dark ground of every plot, the same in both themes
    QColor stroke;      // hairline borders of cards, chips and buttons
    QColor fill;        // faint ground of cards, chips, the running power button: fg at 0.045
    QColor textPrimary;
    QColor textDim;  // the most used colour
    QColor textFaint;
    QColor teal;  // the application's accent (not the system teal, which only "marine" uses)
    QColor blue;
    QColor amber;
    QColor red;
    QColor violet;
    QColor accent;  // the same as teal
    // Prominent (accent-faced) buttons: their face and the text and symbols drawn on it, at
    // least 4.5 : 1 apart. White on the light theme's teal reaches only 3.3 : 1, so the light
    // face is a deeper teal; on the dark theme's brighter teal, white would be 2.2 : 1, so the
    // label turns dark instead.
    QColor prominent;
    QColor onAccent;
    // Further system colours that only the band plan uses.
    QColor green;
    QColor pink;
    QColor brown;
    QColor systemTeal;

    static const Theme& light();
    static const Theme& dark();

    // The theme shown now; light until the appearance says otherwise. Main thread.
    static const Theme& current();
    // Swaps the current theme; emits ThemeNotifier::changed() when it really changes.
    static void setCurrent(bool dark);

    // Colour of a band of the band plan by its id. Exact, case-sensitive match; any other id
    // (empty, misspelt, upper case) gives `teal`.
    QColor color(QStringView bandId) const;
    // The same for the current theme.
    static QColor colorFor(QStringView bandId) { return current().color(bandId); }
};

class QWidget;

// The theme a widget draws with: the current one, unless the widget or an ancestor was forced
// to one theme (a plot card stays dark in light appearance).
const Theme& themeFor(const QWidget* widget);
// Forces a widget subtree to the dark or light theme, palette included; nullopt follows the
// appearance again.
void forceTheme(QWidget* widget, std::optional<bool> dark);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);
// `over` composited onto an opaque `ground`; the result is opaque.
QColor flatten(QColor over, QColor ground);

// Announces theme swaps to widgets that hold colours outside of paintEvent (labels, palettes).
class ThemeNotifier : public QObject {
    Q_OBJECT

public:
    static ThemeNotifier* instance();

Q_SIGNALS:
    void changed();
};
