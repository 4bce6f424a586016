// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"
#include "core/radio/presets.h"

namespace {

// Works out what the transmitters screen lists, says and plots, without keeping any state between
// calls. The list functions walk the book and hand out pointers into it, and the text functions
// build on a few shared helpers for plurals, names and numbers. For the plot, the scale is
// computed first over all radios, then each radio's mark on that scale, and last the places of the
// texts around the marks' centres. Scale and marks must leave out the same radios, or a mark could
// fall outside the range the scale was made for.
QString plural(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word
           + (n == 1 ? QString() : QStringLiteral("s"));
}

// A name that is set but empty counts as none, so such a transmitter is shown by its frequency and
// tag.
bool named(const Transmitter& t) {
    return t.name && !t.name->isEmpty();
}

// "%.0f"-style whole number that never prints "nan"/"inf", nor a minus on a value that rounds to
// zero: -0.3 Hz from the centre is "+0", as 0 is.
QString wholeNumber(double v, bool sign = false) {
    if (!std::isfinite(v)) {
        return QStringLiteral("–");
    }
    const QString text = QString::asprintf(sign ? "%+.0f" : "%.0f", v);
    if (text == QStringLiteral("-0")) {
        return sign ? QStringLiteral("+0") : QStringLiteral("0");
    }
    return text;
}

}  // namespace

QString kindText(const Transmitter& t) {
    switch (t.kind()) {
        case Transmitter::Kind::fixed:
            return QStringLiteral("fixed station");
        case Transmitter::Kind::mobile:
            return QStringLiteral("handheld or vehicle");
        case Transmitter::Kind::unknown:
            break;
    }
    // Only the unknown kind gets here. With 5 samples it reads "still learning", from 6 on
    // "steady-ish"; kindExplanation gives both the same reason.
    return t.samples < 6 ? QStringLiteral("still learning") : QStringLiteral("steady-ish");
}

QString capitalizingFirst(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    return text.left(1).toUpper() + text.mid(1);
}

QString kindExplanation(const Transmitter& t) {
    switch (t.kind()) {
        case Transmitter::Kind::fixed:
            return QStringLiteral("same strength every call");
        case Transmitter::Kind::mobile:
            return QStringLiteral("strength changes call to call");
        case Transmitter::Kind::unknown:
            break;
    }
    return QStringLiteral("needs more calls");
}

std::vector<const Transmitter*> transmitterList(const TransmitterBook& book, bool showAll,
                                                const std::optional<QString>& band) {
    // The pointers lead into the book and are good only while its entries stay in place; a caller
    // that keeps rows for longer has to copy them.
    std::vector<const Transmitter*> out;
    out.reserve(book.all().size());
    for (const auto& [id, t] : book.all()) {
        if (!showAll && !t.established()) {
            continue;
        }
        if (band && t.presetID != *band) {
            continue;
        }
        out.push_back(&t);
    }
    // More calls come first, and among equal counts the one heard last: 12 calls stand before 5
    // however long ago they were. Full ties keep the book's order, so rows do not swap places
    // between refreshes of an unchanged book.
    std::stable_sort(out.begin(), out.end(), [](const Transmitter* a, const Transmitter* b) {
        if (a->transmissions != b->transmissions) {
            return a->transmissions > b->transmissions;
        }
        return a->lastHeard > b->lastHeard;
    });
    return out;
}

QStringList transmitterBands(const TransmitterBook& book) {
    QStringList bands;
    // Transmitters not yet established count too, so a band can be offered whose list is empty
    // until all are shown.
    for (const auto& [id, t] : book.all()) {
        if (!bands.contains(t.presetID)) {
            bands.append(t.presetID);
        }
    }
    std::sort(bands.begin(), bands.end());
    return bands;
}

QString bandChipTitle(const QString& presetID) {
    const ListenPreset* preset = Presets::byID(presetID);
    return preset ? preset->name : presetID;
}

QString bandChipSymbol(const QString& presetID) {
    const ListenPreset* preset = Presets::byID(presetID);
    return preset ? preset->symbol : QStringLiteral("waveform");
}

qsizetype regularCount(const TransmitterBook& book) {
    qsizetype n = 0;
    for (const auto& [id, t] : book.all()) {
        n += t.established() ? 1 : 0;
    }
    return n;
}

QString transmittersSubtitle(qsizetype regulars) {
    if (regulars == 0) {
        return QStringLiteral("Learning who's who");
    }
    return plural(regulars, QStringLiteral("regular")) + QStringLiteral(" identified");
}

QString transmittersEmptyTitle(bool showAll) {
    return showAll ? QStringLiteral("No transmitters yet") : QStringLiteral("No regulars yet");
}

std::optional<QUuid> shownTransmitter(const std::optional<QUuid>& selected,
                                      const std::vector<const Transmitter*>& list) {
    // The selection is returned without a look at the list, so the detail stays on a transmitter
    // that the filters have just hidden.
    if (selected) {
        return selected;
    }
    if (list.empty()) {
        return std::nullopt;
    }
    return list.front()->id;
}

QString transmitterNameLine(const Transmitter& t) {
    return named(t) ? t.displayName() : formatMHz(t.channel, 4);
}

QString transmitterDescriptionLine(const Transmitter& t) {
    // The name line of an unnamed transmitter is already its frequency, so this line gives the tag
    // instead of saying the frequency twice.
    if (named(t)) {
        return formatMHz(t.channel, 4) + QStringLiteral(" · ") + kindText(t);
    }
    return QStringLiteral("Radio ") + t.tag + QStringLiteral(" · ") + kindText(t);
}

QString transmitterCallsText(const Transmitter& t) {
    return plural(t.transmissions, QStringLiteral("call"));
}

std::vector<StatTile> statTiles(const Transmitter& t) {
    const auto days = static_cast<qint64>(t.days.size());
    const qint64 weeks = t.weeksTracked();
    // Numbers go through wholeNumber, so a level of 12.4 with a deviation of 3.6 reads "12 dB,
    // varies ±4", an offset of 120 reads "+120 Hz", and a value that is not finite shows as a
    // dash.
    return {
        {QStringLiteral("Calls"),                                                              QString::number(t.transmissions),
         QStringLiteral("longest ") + formatDuration(t.longest)                                                                                            },
        {QStringLiteral("On air"),                                                             formatDuration(t.totalOnAir()),   QStringLiteral("in total")},
        {QStringLiteral("Tracked"),                                                            plural(days,                      QStringLiteral("day")),
         QStringLiteral("over ") + plural(weeks, QStringLiteral("week"))},
        {QStringLiteral("Strength"),                                                             t.strengthWord(),
         wholeNumber(t.levelDB) + QStringLiteral(" dB, varies ±") + wholeNumber(t.levelSD())                                                                                             },
        {QStringLiteral("Frequency"), wholeNumber(t.offsetHz,                                 true) + QStringLiteral(" Hz"),
         QStringLiteral("from channel centre, ±") + wholeNumber(t.offsetSD())},
        {QStringLiteral("Type"),                                                       capitalizingFirst(kindText(t)),                                                  kindExplanation(t)                                                                           },
    };
}

QString transmitterChannelLine(const Transmitter& t) {
    const ListenPreset* preset = Presets::byID(t.presetID);
    return (preset ? preset->name : QStringLiteral("Channel")) + QStringLiteral(" · ")
           + formatMHz(t.channel, 4) + QStringLiteral(" · ") + t.mode.friendlyName();
}

QString forgetTransmitterTitle(const Transmitter& t) {
    return QStringLiteral("Forget ") + t.displayName() + QLatin1Char('?');
}

FingerprintScale fingerprintScale(const std::vector<Transmitter>& all) {
    FingerprintScale scale;
    // The axis reaches at least 500 Hz to each side, so small offsets are not blown up to fill the
    // plot.
    double span = 500;
    double lo = 0, hi = 0;
    bool any = false;
    for (const Transmitter& t : all) {
        const double osd = t.offsetSD(), lsd = t.levelSD();
        // The same test as in fingerprintMark; the two have to change together.
        if (!std::isfinite(t.offsetHz) || !std::isfinite(t.levelDB) || !std::isfinite(osd)
            || !std::isfinite(lsd)) {
            continue;
        }
        // The axis is symmetric about the centre and takes in the whole ellipse: an offset of -620
        // with a deviation of 40 gives 620 + 80 = 700.
        span = std::max(span, std::fabs(t.offsetHz) + 2 * osd);
        const double bottom = t.levelDB - 2 * lsd;
        const double top = t.levelDB + 2 * lsd;
        // The first radio sets the bounds outright. Compared with the starting 0 instead, levels
        // of 14 to 26 would pull the floor down to 0.
        lo = any ? std::min(lo, bottom) : bottom;
        hi = any ? std::max(hi, top) : top;
        any = true;
    }
    scale.halfSpanHz = span;
    // The margin of 3 at each end keeps the range above zero even for a single radio without
    // spread (3 + 3 = 6), and fingerprintMark divides by it. With no usable radio the struct's
    // defaults stay.
    if (any) {
        scale.floorDB = lo - 3;
        scale.topDB = hi + 3;
    }
    return scale;
}

std::optional<FingerprintMark> fingerprintMark(const Transmitter& t, const FingerprintScale& scale,
                                               double width, double height) {
    const double osd = t.offsetSD(), lsd = t.levelSD();
    if (!std::isfinite(t.offsetHz) || !std::isfinite(t.levelDB) || !std::isfinite(osd)
        || !std::isfinite(lsd)) {
        return std::nullopt;
    }
    const double s = scale.halfSpanHz;
    const double r = scale.range();
    FingerprintMark mark;
    // Height is turned over because y grows downwards. In a plot of 400 by 120 with a half span of
    // 700 and levels from 11 to 29, an offset of -620 lands at 80 / 1400 * 400, about 23, and a
    // level of 20 at half height, 60.
    mark.centre =
        QPointF((t.offsetHz + s) / (2 * s) * width, (1 - (t.levelDB - scale.floorDB) / r) * height);
    // The radii use the same scale as the centre, two deviations each way. The least of 6 keeps a
    // rim visible around the dot, whose radius is 4, when a radio hardly varies.
    mark.rx = std::max(6.0, 2 * osd * width / (2 * s));
    mark.ry = std::max(6.0, 2 * lsd * height / r);
    return mark;
}

double transmitterStackedListHeight(double bodyHeight, double listNeed, double detailOpening) {
    const double room = bodyHeight - kTransmitterColumns.spacing - detailOpening;
    // With 420 of room and a need of 150 the list gets 420; with 90 of room it keeps 150 and the
    // body scrolls. A height that is not finite falls back to the need.
    return std::isfinite(room) ? std::max(listNeed, room) : listNeed;
}

namespace {

// The size ChannelFingerprint::paintEvent draws its dots with; if they differ, the caption avoids
// the wrong area.
constexpr double kDotRadius = 4;
constexpr double kTagGap = 8;      // from the dot's centre to the tag's near edge
constexpr double kCaptionGap = 4;  // from the centre line to the caption
// How far the caption's middle lies from the plot's top or bottom edge.
constexpr double kCaptionMiddle = 8;

double overlapArea(const QRectF& a, const QRectF& b) {
    const QRectF both = a.intersected(b);
    // Rectangles that only touch have no valid intersection and give exactly 0, which the caption
    // search below compares with.
    return both.isValid() ? both.width() * both.height() : 0.0;
}

}  // namespace

FingerprintLabels fingerprintLabels(const std::vector<QPointF>& dots,
                                    const std::vector<QSizeF>& tagSizes, QSizeF captionSize,
                                    double width, double height) {
    FingerprintLabels out;
    std::vector<QRectF> taken;
    // Tags are placed on their own, without avoiding each other; only the caption looks at what is
    // taken. Each dot gets a tag rectangle, an empty one if no size was given, so the result keeps
    // the dots' order and count.
    for (size_t i = 0; i < dots.size(); ++i) {
        const QPointF c = dots[i];
        const QSizeF size = i < tagSizes.size() ? tagSizes[i] : QSizeF();
        double left = c.x() + kTagGap;
        // At a width of 400 a dot at 380 with a tag of 30 would end at 418, so the tag moves to
        // 342, left of the dot. When neither side has room it stays right and runs past the edge.
        if (left + size.width() > width && c.x() - kTagGap - size.width() >= 0) {
            left = c.x() - kTagGap - size.width();
        }
        // A dot at 5 with a tag 14 high would put the tag's middle at -3; it is held at 7, so its
        // top is at 0. The inner max keeps the upper bound from falling below the lower one in a
        // plot shorter than the tag, which std::clamp does not allow.
        const double middle = std::clamp(c.y() - kTagGap, size.height() / 2,
                                         std::max(size.height() / 2, height - size.height() / 2));
        out.tags.emplace_back(QPointF(left, middle - size.height() / 2), size);
        taken.push_back(out.tags.back());
        taken.emplace_back(c.x() - kDotRadius, c.y() - kDotRadius, 2 * kDotRadius, 2 * kDotRadius);
    }
    const double w = captionSize.width(), h = captionSize.height();
    const double right = width / 2 + kCaptionGap;
    const double left = width / 2 - kCaptionGap - w;
    const double top = kCaptionMiddle - h / 2;
    const double bottom = height - kCaptionMiddle - h / 2;
    const QRectF places[] = {
        {right, top,    w, h},
        {left,  top,    w, h},
        {right, bottom, w, h},
        {left,  bottom, w, h},
    };
    // Negative means no place was tried yet, so the first becomes the caption's place until a
    // better one turns up.
    double least = -1;
    for (const QRectF& place : places) {
        double covered = 0;
        for (const QRectF& r : taken) {
            covered += overlapArea(place, r);
        }
        // Strictly less, so of two places covered equally the earlier in the list wins. Where a
        // tag and a dot overlap, the shared area counts twice.
        if (least < 0 || covered < least) {
            least = covered;
            out.caption = place;
        }
        if (covered == 0) {
            break;
        }
    }
    return out;
}
