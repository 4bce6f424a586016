// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QPushButton>

#include "ui/design/popover.h"

class RadioEngine;

// The dock's sound button: opens the sound panel above it and carries a dot while the sound is
// shaped (anything but flat).
class SoundControl : public QPushButton {
    Q_OBJECT

public:
    explicit SoundControl(RadioEngine& radio, QWidget* parent = nullptr);
    bool showsDot() const;
    Popover* popover() const { return m_popover; }
    void togglePanel();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RadioEngine& m_radio;
    QPointer<Popover> m_popover;
};
