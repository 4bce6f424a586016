// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QSlider>
#include <QWidget>

class MicroLabel;
class SymbolView;

// The "Auto" checkbox beside a dock slider's title: mini size, caption font, and a tooltip that
// says what ticking or unticking does.
class AutoBadge : public QCheckBox {
    Q_OBJECT

public:
    explicit AutoBadge(bool on, QWidget* parent = nullptr);

    static QString tooltipFor(bool on);
};

// The slider inside a DockSlider: small, at least 80 wide, `idealWidth` as its ideal and maximum.
class DockTrack : public QSlider {
    Q_OBJECT

public:
    DockTrack(double idealWidth, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    double m_idealWidth;
};

// A labelled slider of the listening dock: the title (and an Auto badge when the setting can be
// automatic), then the low symbol, the slider over [lo, hi] and the high symbol.
//
// The owner holds the value: setValue() and setAuto() never emit. When the user moves the slider
// the control first switches Auto off (autoEdited(false), only if Auto was on) and then reports
// the new value (valueEdited), in that order.
class DockSlider : public QWidget {
    Q_OBJECT

public:
    DockSlider(const QString& title, const QString& lowSymbol, const QString& highSymbol, double lo,
               double hi, double width = 140, std::optional<bool> autoOn = std::nullopt,
               QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    void setAuto(bool on);
    std::optional<bool> autoOn() const;

    DockTrack* track() const { return m_track; }
    AutoBadge* autoBadge() const { return m_auto; }

Q_SIGNALS:
    void valueEdited(double value);
    void autoEdited(bool on);

private:
    double m_lo;
    double m_hi;
    double m_value;
    bool m_updating = false;
    DockTrack* m_track;
    AutoBadge* m_auto = nullptr;
};

// A switch-style toggle at the mini size, painted.
class DockSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit DockSwitch(bool on, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// A labelled switch for the dock: the title above a mini switch whose own label is hidden.
class DockToggle : public QWidget {
    Q_OBJECT

public:
    DockToggle(const QString& title, bool on, QWidget* parent = nullptr);

    void setOn(bool on);  // does not emit
    bool isOn() const;
    DockSwitch* toggle() const { return m_switch; }

Q_SIGNALS:
    void toggled(bool on);

private:
    DockSwitch* m_switch;
};
