// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QStyledItemDelegate>

#include "core/signal/aircraft_tracker.h"
#include "ui/scanner/scanner_text_cache.h"

class AircraftListModel;

// Paints one aircraft of the list: the plane turned along its track (faint without a position),
// name and address, the detail line, when it was last heard and how many messages it sent. The
// selected aircraft's row has the accent ground. A detail line too long for the row breaks
// between its parts onto a second line, and the row grows by that line.
class AircraftRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr double kRowHeight = 48;
    static constexpr double kRowSpacing = 6;
    static constexpr double kExtraLineHeight = 16;

    AircraftRowDelegate(const AircraftListModel& model, std::function<Aircraft::Date()> clock,
                        QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The detail line of a row as it is set in a row `rowWidth` wide.
    QStringList detailLines(const Aircraft& a, double rowWidth) const;
    // When the aircraft was last heard, as its row says it now ("just now", "12 s ago").
    QString whenText(const Aircraft& a) const;

private:
    struct Columns {
        double textLeft = 0, textWidth = 0;  // name and detail, from the row's left edge
        double rightWidth = 0;               // when and how many, at the row's right edge
        QString when, msgs;
    };
    Columns columns(const Aircraft& a, double rowWidth) const;

    // The text of one line, cut with an ellipsis to `width` when it does not fit.
    QString fitted(const QFont& font, const QString& text, double width) const;

    const AircraftListModel& m_model;
    std::function<Aircraft::Date()> m_clock;
    // The list repaints every row at each refresh (four a second) with mostly the same texts:
    // they are laid out once. Painting is const; the cache only remembers layouts.
    mutable ScannerTextCache m_text;
};
