// SPDX-License-Identifier: MIT
#pragma once

// What the transmitters screen lists and shows: the filtered and sorted list, the band chips, the
// header and row texts, the detail pane's tiles and texts, and the fingerprint plot's scale and
// marks. Pure functions over the book's values and an explicit "now".

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "core/scanner/transmitter.h"
#include "core/scanner/transmitter_book.h"
#include "ui/design/layout_rules.h"

// The list column and the detail: side by side from 656 pt.
inline const SplitColumnsSpec kTransmitterColumns{340, 300, 9999, Space::m, 0.4};

// Stacked, the detail stands whole under the list and the screen's body scrolls: the list is as
// tall as the body less the spacing and what the detail shows of itself in the first view
// (`detailOpening`: its name and what it is), and never less than three rows (`listNeed`).
double transmitterStackedListHeight(double bodyHeight, double listNeed, double detailOpening);

// "fixed station", "handheld or vehicle", "still learning" or "steady-ish".
QString kindText(const Transmitter& t);
// The first character upper-cased, the rest unchanged.
QString capitalizingFirst(const QString& text);
// Why the kind is what it is, under the Type tile.
QString kindExplanation(const Transmitter& t);

// ---- the list ----
// Established transmitters (or all with showAll) of the band, by calls then most recently heard.
std::vector<const Transmitter*> transmitterList(const TransmitterBook& book, bool showAll,
                                                const std::optional<QString>& band);
// The distinct bands of the whole book, in plain text order.
QStringList transmitterBands(const TransmitterBook& book);
// A band chip's title and symbol: the preset's, or the raw id and "waveform".
QString bandChipTitle(const QString& presetID);
QString bandChipSymbol(const QString& presetID);

// How many transmitters of the book are established, without copying them (a book of 2,000
// holds a week of seconds per transmitter).
qsizetype regularCount(const TransmitterBook& book);
// "Learning who's who", "1 regular identified", "12 regulars identified".
QString transmittersSubtitle(qsizetype regulars);
QString transmittersEmptyTitle(bool showAll);

// The transmitter the detail shows: the selection, else the first of the list.
std::optional<QUuid> shownTransmitter(const std::optional<QUuid>& selected,
                                      const std::vector<const Transmitter*>& list);

// ---- the row ----
QString transmitterNameLine(const Transmitter& t);
QString transmitterDescriptionLine(const Transmitter& t);
QString transmitterCallsText(const Transmitter& t);

// ---- the detail pane ----
struct StatTile {
    QString title;
    QString value;
    QString detail;
    friend bool operator==(const StatTile&, const StatTile&) = default;
};
std::vector<StatTile> statTiles(const Transmitter& t);
// "Marine · 156.8000 MHz · Voice FM"
QString transmitterChannelLine(const Transmitter& t);
QString forgetTransmitterTitle(const Transmitter& t);

// ---- the fingerprint plot ----
struct FingerprintScale {
    double halfSpanHz = 500;  // S: the axis runs from -S to +S
    double floorDB = -3;      // L
    double topDB = 33;        // T
    double range() const { return topDB - floorDB; }
};
// Marks with an offset or level that is not finite are left out of the scale (and the plot).
FingerprintScale fingerprintScale(const std::vector<Transmitter>& all);

struct FingerprintMark {
    QPointF centre;
    double rx = 6;
    double ry = 6;
};
std::optional<FingerprintMark> fingerprintMark(const Transmitter& t, const FingerprintScale& scale,
                                               double width, double height);

// Where the plot's texts go, as rectangles in plot coordinates. A tag stands right of its dot,
// raised by 8 pt; one that would run past the right edge stands left of its dot instead, and none
// reaches above or below the plot. "channel centre" stands right of the centre line at the top
// unless a dot or tag is there; then left of the line, then at the bottom right, then at the
// bottom left, and when every place is taken, where it covers the least.
struct FingerprintLabels {
    QRectF caption;
    std::vector<QRectF> tags;  // one per mark, in the marks' order
};
FingerprintLabels fingerprintLabels(const std::vector<QPointF>& dots,
                                    const std::vector<QSizeF>& tagSizes, QSizeF captionSize,
                                    double width, double height);
