// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QWidget>

#include "core/scanner/scan_records.h"

class QVBoxLayout;
class QStackedLayout;
class ScannerPanoramaRow;

// The band map card's body: a scrolling stack of band strips, one per range of the chosen bands,
// kept by strip id and updated in place; an empty state while the engine has no strips at all.
class ScannerBandMap : public QWidget {
    Q_OBJECT

public:
    explicit ScannerBandMap(std::function<Timestamp()> clock, QWidget* parent = nullptr);

    void present(const std::vector<BandPanorama>& panoramas, const std::set<QString>& chosen,
                 const std::vector<ActiveSignal>& found, std::optional<double> hop,
                 double sampleRate);

    // The strips shown, top to bottom.
    std::vector<ScannerPanoramaRow*> rows() const;
    bool showsEmptyState() const;

Q_SIGNALS:
    void dotClicked(const ActiveSignal& signal);

private:
    std::function<Timestamp()> m_clock;
    QStackedLayout* m_stack;
    QWidget* m_empty;
    QWidget* m_scroll;
    QVBoxLayout* m_rowsLayout;
    std::map<QString, ScannerPanoramaRow*> m_rows;
    std::vector<QString> m_order;
};
