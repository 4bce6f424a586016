// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

#include "ui/design/design_geometry.h"

// The disabled state of an accent-faced control (a prominent button, the idle power button): its
// face fades to this opacity and its label to the other; plain controls draw their label faint.
inline constexpr double kDisabledFaceOpacity = 0.4;
inline constexpr double kDisabledLabelOpacity = 0.6;

// Base of the painted buttons: hover and pressed shading, a keyboard focus ring, and a hit area
// that is the painted shape. Click handling is QAbstractButton's: `clicked` runs the action.
class DesignButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit DesignButton(QWidget* parent = nullptr);

    // The shape that is drawn and that takes clicks, in widget coordinates.
    virtual QPainterPath shape() const;
    // Whether the focus ring shows: the button has the focus, and the keyboard (or the program)
    // gave it or used it last. A button that took the focus from a click shows no ring, so a
    // row clicked in a list of rows does not look chosen twice.
    bool showsFocusRing() const;

protected:
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Shades the shape while hovered or pressed and draws the focus ring.
    void paintStateOverlay(QPainter& painter, double radius);

    bool m_hovered = false;

private:
    bool m_focusFromPointer = false;
};

// A filter chip: symbol and caption, tinted while on. The chip never flips `on` itself: the
// owner does that in its click handler and calls setOn().
class Chip : public DesignButton {
    Q_OBJECT

public:
    Chip(const QString& title, const QString& symbol, const QColor& color, bool on,
         QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    QString title() const { return m_title; }
    ChipGeometry geometryNow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shape() const override;

    // Colours as drawn now (for tests and the gallery).
    QColor backgroundColor() const;
    QColor borderColor() const;
    QColor symbolColor() const;
    QColor titleColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
    QColor m_color;
    bool m_on;
};

// A small bordered push button; the symbol comes before the title when given.
class PillButton : public DesignButton {
    Q_OBJECT

public:
    PillButton(const QString& title, std::optional<QString> symbol = std::nullopt,
               QWidget* parent = nullptr);

    bool hasSymbol() const { return m_symbol.has_value(); }
    PillGeometry geometryNow() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<QString> m_symbol;
};

// An icon-only bordered button with a tooltip; `filled` tints it with the accent colour.
class RoundIconButton : public DesignButton {
    Q_OBJECT

public:
    RoundIconButton(const QString& symbol, std::optional<QColor> tint = std::nullopt,
                    bool filled = false, const QString& help = QString(),
                    QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setFilled(bool filled);
    QColor iconColor() const;
    QColor faceColor() const;
    bool isFilled() const { return m_filled; }

    QSize sizeHint() const override;
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    std::optional<QColor> m_tint;
    bool m_filled;
};

// The round start/stop button: an accent disc with a play symbol in the on-accent colour (white
// in light appearance) while off, a faint disc with a hairline and a stop symbol in the text
// colour while on.
class PowerButton : public DesignButton {
    Q_OBJECT

public:
    explicit PowerButton(bool on, double size = 44,
                         const QString& onSymbol = QStringLiteral("stop.fill"),
                         const QString& offSymbol = QStringLiteral("play.fill"),
                         QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    double diameter() const { return m_size; }
    QString currentSymbol() const { return m_on ? m_onSymbol : m_offSymbol; }
    PowerButtonGeometry geometryNow() const { return powerButtonGeometry(m_size, m_on); }
    // Both follow the enabled state: disabled, the idle disc and its glyph fade, and the running
    // glyph turns faint.
    QColor faceColor() const;
    QColor symbolColor() const;

    QSize sizeHint() const override;
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on;
    double m_size;
    QString m_onSymbol;
    QString m_offSymbol;
};

// The screen header's action: a large push button with the symbol before the title; prominent
// (teal face, label in the on-accent colour) or ordinary bordered.
class ActionButton : public DesignButton {
    Q_OBJECT

public:
    ActionButton(const QString& title, const QString& symbol, bool prominent = true,
                 QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSymbol(const QString& symbol);
    void setProminent(bool prominent);
    QString title() const { return m_title; }
    QString symbol() const { return m_symbol; }
    bool isProminent() const { return m_prominent; }
    ActionButtonGeometry geometryNow() const;
    // Colours as drawn now (for tests and the gallery).
    QColor faceColor() const;
    QColor labelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
    bool m_prominent;
};
