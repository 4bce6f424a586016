// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "core/signal/rds_decoder.h"

class ElidedLabel;
class QLabel;
class ThemedLabel;

// What a broadcast FM station sends over RDS: the programme type chip, the station name and two
// lines of radio text that can be selected. All of it is outside text, shown as plain text.
class NowOnAir : public QWidget {
    Q_OBJECT

public:
    explicit NowOnAir(QWidget* parent = nullptr);
    void setRds(const RDSInfo& rds);
    QString stationName() const;
    QString radioText() const;
    QString programType() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Programme type, station name and radio text as last shown.
    using Shown = std::array<std::optional<QString>, 3>;

    std::optional<Shown> m_shown;
    ThemedLabel* m_type;
    ElidedLabel* m_name;
    QLabel* m_text;
};
