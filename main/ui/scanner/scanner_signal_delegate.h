// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QRectF>
#include <QStyledItemDelegate>

#include "core/scanner/scan_records.h"
#include "ui/scanner/scanner_text_cache.h"

class ScannerSignalModel;

// Paints one row of the scanner's signal list: the band tile with its live mark, frequency and
// band, the guessed mode, the presence bars, when and how strongly it was heard, and the Listen
// button. Rows are painted, not built from widgets, so a list of thousands costs only the rows
// on screen.
class ScannerSignalDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr double kRowHeight = 50;  // 36 pt tile and 7 pt above and below
    static constexpr double kRowSpacing = 6;

    // Where the parts of a row go, in the list's viewport coordinates.
    struct Parts {
        QRectF background;
        QRectF tile;
        QRectF textBlock;
        QRectF modeLine;
        QRectF bars;
        QRectF rightBlock;
        QRectF listenButton;
    };

    ScannerSignalDelegate(const ScannerSignalModel& model, std::function<Timestamp()> clock,
                          QObject* parent = nullptr);

    Parts parts(const QRect& itemRect, const ActiveSignal& signal) const;
    // Rows are marked on the air (the green dot, "on air") only while the scan runs: once it has
    // stopped nothing is heard, and nothing repaints a mark that would go stale.
    void setScanning(bool scanning) { m_scanning = scanning; }
    bool showsLive(const ActiveSignal& signal) const;
    // The tooltip at a point of a row: the mode line's, the bars' or the Listen button's.
    QString toolTipAt(const QRect& itemRect, const ActiveSignal& signal, QPointF pos) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ScannerSignalModel& m_model;
    std::function<Timestamp()> m_clock;
    bool m_scanning = false;
    mutable ScannerTextCache m_text;  // painting is const; the cache only remembers layouts
};
