// SPDX-License-Identifier: MIT
#include "ui/shell/capture_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "core/common/number_text.h"

namespace CaptureRules {

namespace {

// A whole number truncated toward zero, written without ever converting to an integer type, so
// NaN or a value beyond 64 bits prints as text instead of overflowing.
QString whole(double value) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    // Adding 0.0 turns the negative zero that truncating a value such as -0.4 leaves into plain
    // zero, so the text reads "0" and not "-0".
    return QString::number(std::trunc(value) + 0.0, 'f', 0);
}

// The three values are truncated separately, so the printed width need not be the difference of
// the printed edges: left 0.6 with width 10.6 has its right edge at 11.2 and prints as "x 0…11 w
// 10".
QString fmt(const QRectF& r) {
    return QStringLiteral("x ") + whole(r.left()) + QChar(0x2026) + whole(r.right())
           + QStringLiteral(" w ") + whole(r.width());
}

}  // namespace

std::optional<double> number(const QString& text) {
    return parseNumber(text);
}

QStringList list(const QString& text, QChar separator) {
    return text.split(separator, Qt::SkipEmptyParts);
}

std::optional<QSizeF> size(const QString& text) {
    std::vector<double> numbers;
    for (const QString& piece : list(text, QLatin1Char('x'))) {
        // A piece that is not a number is passed over rather than refused, so "1200xwidex800"
        // still gives 1200 by 800, while "1200x800x2" holds three numbers and gives none.
        if (const std::optional<double> value = number(piece)) {
            numbers.push_back(*value);
        }
    }
    if (numbers.size() != 2 || numbers[0] <= 0 || numbers[1] <= 0) {
        return std::nullopt;
    }
    return QSizeF(numbers[0], numbers[1]);
}

double waitSeconds(const std::optional<QString>& text) {
    const std::optional<double> value = text ? number(*text) : std::nullopt;
    // "-3" becomes 0, "1e9" becomes 600, and "abc" counts as absent and gives 5. The upper bound
    // also keeps the pause small enough for CaptureRun to turn it into an int of milliseconds,
    // 600000 at most.
    return value ? std::clamp(*value, 0.0, kMaxWaitS) : kDefaultWaitS;
}

std::optional<double> scale(const std::optional<QString>& text) {
    const std::optional<double> value = text ? number(*text) : std::nullopt;
    // A ratio of zero or below would leave an image without pixels. Returning none lets drawImages
    // fall back on the ratio of the window it is drawing.
    if (!value || *value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<Replay> replay(const QString& text) {
    // Empty pieces are gone before the count, so a doubled or trailing comma does no harm:
    // "fm.wav,,98.1e6,2.4e6," still has three pieces. A file name with a comma in it makes a
    // fourth piece and is refused.
    const QStringList pieces = list(text, QLatin1Char(','));
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    const std::optional<double> frequency = number(pieces[1]);
    const std::optional<double> rate = number(pieces[2]);
    if (!frequency || !rate) {
        return std::nullopt;
    }
    const QString& file = pieces[0];
    if (!file.startsWith(QLatin1Char('/'))) {
        // The zero character is refused along with the slash because C strings end at it, so the
        // name checked here and the name opened later could differ.
        const bool plainName = !file.contains(QLatin1Char('/')) && !file.contains(QChar(0))
                               && file != QLatin1String(".") && file != QLatin1String("..");
        if (!plainName) {
            return std::nullopt;
        }
    }
    return Replay{file, *frequency, *rate};
}

std::vector<Aircraft> demoAircraft(Aircraft::Date now) {
    // These five arrays are read in parallel by index, so another aircraft needs an entry in each
    // of them and a higher loop bound. The null entry leaves the fourth aircraft without a
    // callsign.
    static const char* const kCalls[] = {"SAA312", "FA205", "BAW59", nullptr, "QTR1369", "SAI871"};
    static const int kAltitude[] = {36000, 8500, 39000, 12000, 34000, 4200};
    static const double kSpeed[] = {455, 240, 480, 300, 470, 190};
    static const double kTrack[] = {20, 190, 330, 95, 140, 250};
    static const int kClimb[] = {0, -1200, 0, 900, 0, -800};
    std::vector<Aircraft> list;
    for (int i = 0; i < 6; ++i) {
        Aircraft a;
        // The step keeps the six values distinct, running from 0xA0B0 for the first to 0xA605 for
        // the last.
        a.icao = uint32_t(0xA0B0 + 0x111 * i);
        if (kCalls[i]) {
            a.callsign = QString::fromLatin1(kCalls[i]);
        }
        a.altitude = kAltitude[i];
        a.groundSpeed = kSpeed[i];
        a.track = kTrack[i];
        a.verticalRate = kClimb[i];
        a.messages = 40 + 13 * i;
        a.firstSeen = now;
        a.lastSeen = now - std::chrono::seconds(7 * i);
        // The aircraft without a callsign also gets no position and no trail, so the demo list
        // includes one that is known by its other readings alone.
        if (i != 3) {
            const double lat = (0.18 * i - 34.0) - 0.4;
            const double lon = 0.22 * i + 18.4;
            a.latitude = lat;
            a.longitude = lon;
            // The track is measured clockwise from north, so its cosine moves the latitude and its
            // sine the longitude.
            const double h = kTrack[i] * std::numbers::pi / 180.0;
            // The trail runs from the oldest point, twelve steps behind, to one step behind; the
            // current position is not part of it. For the first aircraft, at -34.4, 18.4 on track
            // 20, the oldest point is about -34.569, 18.326. The larger longitude step roughly
            // evens out the shorter degree of longitude at this latitude.
            for (int k = 12; k >= 1; --k) {
                a.trail.push_back({lat - k * 0.015 * std::cos(h), lon - k * 0.018 * std::sin(h)});
            }
        }
        list.push_back(std::move(a));
    }
    return list;
}

ChannelActivity bannerAlert(const std::map<double, ChannelActivity>& channels) {
    const ChannelActivity* busiest = nullptr;
    for (const auto& [frequency, channel] : channels) {
        // The map runs in rising frequency and a channel must have strictly more calls to replace
        // the one held, which is what leaves the lowest frequency in place on a tie.
        if (busiest == nullptr || channel.count > busiest->count) {
            busiest = &channel;
        }
    }
    if (busiest != nullptr) {
        // The alert mark goes on a copy, so the log's own entry stays as it was.
        ChannelActivity alert = *busiest;
        alert.alert = true;
        return alert;
    }
    ChannelActivity alert;
    alert.frequency = 156'800'000.0;
    alert.presetID = QStringLiteral("marine");
    alert.mode = DemodMode::nfm;
    alert.count = 1;
    alert.alert = true;
    return alert;
}

QString shotPath(const QString& shot, int window) {
    if (window == 0) {
        return shot;
    }
    // QString::replace changes the string it is called on, hence the copy. "/tmp/a.png" for window
    // 2 becomes "/tmp/a-2.png".
    QString path = shot;
    return path.replace(QStringLiteral(".png"), QStringLiteral("-%1.png").arg(window));
}

QString decimal(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    // Plain digits from 1e-4 up to 2^53 (beyond it not every integer is exact), an exponent
    // outside; each the shortest text that reads back to the same double.
    constexpr double kExactIntegerLimit = 9007199254740992.0;
    const double magnitude = std::fabs(value);
    // Zero lies below 1e-4 and needs its own test to be printed plainly. 0.00005 falls outside the
    // range and prints as "5e-05".
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < kExactIntegerLimit);
    // The shortest exact text has at most 17 significant digits, so even with a sign, a point and
    // the leading zeros of 0.0001 it fits with room to spare.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value,
                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    // The fixed form of a whole number has no point: 5 arrives as "5" and leaves as "5.0", and
    // negative zero arrives as "-0" and leaves as "-0.0". Exponent forms are left as they are.
    if (plain && text.find('.') == std::string::npos) {
        text += ".0";
    }
    return QString::fromStdString(text);
}

QString rect(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(decimal(r.x()), decimal(r.y()), decimal(r.width()), decimal(r.height()));
}

QString size(const QSizeF& s) {
    return QStringLiteral("(%1, %2)").arg(decimal(s.width()), decimal(s.height()));
}

QString windowLine(const QSizeF& frame, const QSizeF& contentMin, const QSizeF& min,
                   const QSizeF& fitting, const QSizeF& content) {
    return QStringLiteral("window ") + size(frame) + QStringLiteral(" contentMinSize ")
           + size(contentMin) + QStringLiteral(" minSize ") + size(min)
           + QStringLiteral(" fitting ") + size(fitting) + QStringLiteral(" content ")
           + size(content);
}

QString tableLine(int rows, const QRectF& frame, const QRectF& visible, bool hidden,
                  const QString& superview, const QRectF& clip) {
    // The last "::" counts, so "A::B::List" prints as "List"; a name without a scope gives -1 here
    // and is printed whole.
    const qsizetype scope = superview.lastIndexOf(QLatin1String("::"));
    const QString unqualified = scope < 0 ? superview : superview.mid(scope + 2);
    return QStringLiteral("table rows ") + QString::number(rows) + QStringLiteral(" frame ")
           + rect(frame) + QStringLiteral(" visible ") + rect(visible) + QStringLiteral(" hidden ")
           + (hidden ? QStringLiteral("true") : QStringLiteral("false"))
           + QStringLiteral(" superview ") + unqualified + QStringLiteral(" clip ") + rect(clip);
}

QString toolCapturedLine(const QString& path) {
    return QStringLiteral("captured ") + path + QStringLiteral(" with import");
}

QString capturedLine(const QString& path, const QSizeF& frame) {
    return QStringLiteral("captured ") + path + QLatin1Char(' ') + whole(frame.width())
           + QLatin1Char('x') + whole(frame.height());
}

QString verdict(const QStringList& problems) {
    if (problems.isEmpty()) {
        return QStringLiteral("LAYOUT OK");
    }
    return QStringLiteral("LAYOUT FAIL\n  ") + problems.join(QStringLiteral("\n  "));
}

QStringList layoutProblems(const std::map<QString, std::vector<QRectF>>& frames, double windowWidth,
                           const QStringList& widgetProblems) {
    const auto all = [&](const QString& prefix) {
        std::vector<std::pair<QString, QRectF>> found;
        // The "#" closes the tag, so asking for "window" does not pick up a tag that merely begins
        // with that word.
        const QString start = prefix + QLatin1Char('#');
        for (const auto& [key, rects] : frames) {
            if (key.startsWith(start)) {
                for (const QRectF& r : rects) {
                    found.emplace_back(key, r);
                }
            }
        }
        return found;
    };
    const auto probes = all(QStringLiteral("window"));
    // The probe is the yardstick for the frames, so without one nothing is judged and even the
    // widget findings are left out of the answer.
    if (probes.empty()) {
        return {QStringLiteral("no window probe recorded")};
    }
    const QRectF p = probes.front().second;
    const auto details = all(QStringLiteral("detail"));
    // A layout without a detail column is legitimate; the column check below is then skipped.
    const std::optional<QRectF> d =
        details.empty() ? std::nullopt : std::optional<QRectF>(details.front().second);

    QStringList lines;
    // Half a unit is allowed for rounding, here and at the edges below: content 1200.4 wide passes
    // in a window of 1200, and 1200.6 does not.
    if (p.width() > windowWidth + 0.5) {
        lines << QStringLiteral("the window's content is ") + whole(p.width())
                     + QStringLiteral(" wide but the window is only ") + whole(windowWidth)
                     + QStringLiteral(": both edges are cut off");
    }
    for (const auto& [key, rects] : frames) {
        for (const QRectF& r : rects) {
            // Written as "not above zero" so that a NaN width is skipped together with empty and
            // negative ones.
            if (!(r.width() > 0)) {
                continue;
            }
            // Only the left and right edges are compared, so content that runs on below the window
            // is no finding. One frame can fail both this check and the next and then gives two
            // lines.
            if (r.left() < p.left() - 0.5 || r.right() > p.right() + 0.5) {
                lines << key + QLatin1Char(' ') + fmt(r)
                             + QStringLiteral(" reaches outside the window ") + fmt(p);
            }
            const bool inDetail = key.startsWith(QLatin1String("screen#"))
                                  || key.startsWith(QLatin1String("card#"))
                                  || key.startsWith(QLatin1String("fit#"));
            if (d && inDetail && (r.left() < d->left() - 0.5 || r.right() > d->right() + 0.5)) {
                lines << key + QLatin1Char(' ') + fmt(r)
                             + QStringLiteral(" is wider than the detail column ") + fmt(*d);
            }
        }
    }
    lines << widgetProblems;
    // QString's own order compares UTF-16 units, which would put characters stored as surrogate
    // pairs before U+E000 to U+FFFF. Comparing 32-bit text gives true code point order.
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.toStdU32String() < b.toStdU32String();
    });
    // std::unique removes equal neighbours only, so it has to come after the sort.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

}  // namespace CaptureRules
