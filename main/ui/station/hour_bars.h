// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QWidget>

// Twenty-four small bars, midnight to midnight: how busy each hour is, scaled to the busiest.
class HourBars : public QWidget {
    Q_OBJECT

public:
    explicit HourBars(const std::vector<std::optional<double>>& values, QWidget* parent = nullptr);
    void setValues(const std::vector<std::optional<double>>& values);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::optional<double>> m_values;
};
