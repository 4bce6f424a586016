// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_band_map.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "ui/design/empty_state.h"
#include "ui/design/scroll.h"
#include "ui/scanner/scanner_panorama_row.h"
#include "ui/scanner/scanner_rules.h"

// Shows one strip widget per band row, or a placeholder when there are no panoramas. present()
// asks scanrules::bandRows() which strips to show, reuses the widget kept under a strip's id,
// makes the ones that are new and retires the rest. m_rows finds a widget by id while m_order
// keeps the sequence on screen; rows() needs both to hold the same ids.
ScannerBandMap::ScannerBandMap(std::function<Timestamp()> clock, QWidget* parent)
    : QWidget(parent), m_clock(std::move(clock)) {
    m_stack = new QStackedLayout(this);
    m_empty =
        new EmptyState(QStringLiteral("waveform.path.ecg"), QString(),
                       QStringLiteral("Start a scan to build a live map of the bands."), this);
    // Stacked in a short window the band map gets less than an empty state's usual height; the
    // placeholder then shrinks with its card instead of being cut off.
    m_empty->setMinimumHeight(0);
    auto* content = new QWidget;
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(14);
    // The stretch stays the last item and takes up spare height, so a few strips sit at the top.
    m_rowsLayout->addStretch(1);
    m_scroll = new Scroll(content, this);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_scroll);
}

void ScannerBandMap::present(const std::vector<BandPanorama>& panoramas,
                             const std::set<QString>& chosen,
                             const std::vector<ActiveSignal>& found, std::optional<double> hop,
                             double sampleRate) {
    // The choice rests on the panoramas, not on the rows: panoramas with no row to show leave the
    // scroll area up.
    m_stack->setCurrentWidget(panoramas.empty() ? m_empty : m_scroll);
    const std::vector<scanrules::BandRow> rows = scanrules::bandRows(panoramas, chosen, found, hop);

    std::vector<QString> order;
    order.reserve(rows.size());
    std::map<QString, ScannerPanoramaRow*> kept;
    for (const scanrules::BandRow& row : rows) {
        const BandPanorama& pano = panoramas[row.panorama];
        ScannerPanoramaRow* widget = nullptr;
        if (auto it = m_rows.find(pano.id); it != m_rows.end()) {
            widget = it->second;
            // Taking a reused widget out of m_rows leaves just the strips that no longer have a
            // row for the loop below.
            m_rows.erase(it);
        } else {
            widget = new ScannerPanoramaRow(m_clock);
            connect(widget, &ScannerPanoramaRow::dotClicked, this, &ScannerBandMap::dotClicked);
        }
        std::vector<ActiveSignal> dots;
        dots.reserve(row.found.size());
        for (size_t i : row.found) {
            dots.push_back(found[i]);
        }
        widget->setContent(pano, row.showTitle, std::move(dots), row.hop, sampleRate);
        kept.emplace(pano.id, widget);
        order.push_back(pano.id);
    }
    for (auto& [id, widget] : m_rows) {
        // deleteLater() frees the widget only once control is back in the event loop, so it is
        // hidden and taken out of the layout now.
        widget->deleteLater();
        widget->hide();
        m_rowsLayout->removeWidget(widget);
    }
    m_rows = std::move(kept);
    if (order != m_order) {
        for (const QString& id : order) {
            m_rowsLayout->removeWidget(m_rows[id]);
        }
        // Inserting at 0, 1, 2 and so on puts the strips ahead of the stretch.
        for (size_t i = 0; i < order.size(); ++i) {
            m_rowsLayout->insertWidget(static_cast<int>(i), m_rows[order[i]]);
            m_rows[order[i]]->show();
        }
        m_order = std::move(order);
    }
}

std::vector<ScannerPanoramaRow*> ScannerBandMap::rows() const {
    std::vector<ScannerPanoramaRow*> out;
    for (const QString& id : m_order) {
        out.push_back(m_rows.at(id));
    }
    return out;
}

bool ScannerBandMap::showsEmptyState() const {
    return m_stack->currentWidget() == m_empty;
}
