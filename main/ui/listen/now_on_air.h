// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "core/signal/rds_decoder.h"

class ElidedLabel;
class QLabel;
class QLayout;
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
    // The radio text as drawn: at most two lines at the card's width, cut at the end.
    QString shownRadioText() const;
    QString programType() const;
    // The narrowest the card can be and still show its heading and the station name whole.
    int smallestWidth() const;
    QSize minimumSizeHint() const override;

    // `text` broken into at most `lines` lines of `width`, the last one cut with an ellipsis when
    // the text runs on; the lines are joined with line feeds.
    static QString elideToLines(const QString& text, const QFont& font, double width, int lines);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Programme type, station name and radio text as last shown.
    using Shown = std::array<std::optional<QString>, 3>;

    std::optional<Shown> m_shown;
    ThemedLabel* m_type;
    ElidedLabel* m_name;
    QLabel* m_text;
    QString m_radioText;
    QLayout* m_head = nullptr;

    void fitRadioText();
};

// What the now-on-air card shows, on one line under the hero when there is no room for the card
// beside it: the heading with the programme type, the station name and as much of the radio
// text as fits (all of it in the tooltip).
class NowOnAirLine : public QWidget {
    Q_OBJECT

public:
    explicit NowOnAirLine(QWidget* parent = nullptr);
    void setRds(const RDSInfo& rds);
    QString stationName() const;
    QString radioText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedLabel* m_type;
    ThemedLabel* m_name;
    ElidedLabel* m_text;
};
