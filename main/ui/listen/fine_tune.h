// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class RadioEngine;

// Four small buttons that move the frequency by -100, -10, +10 and +100 Hz, shown under the
// frequency in the sideband modes.
class FineTune : public QWidget {
    Q_OBJECT

public:
    explicit FineTune(RadioEngine& radio, QWidget* parent = nullptr);
};
