// SPDX-License-Identifier: MIT
#include "core/share/maidenhead.h"

#include <cmath>

namespace {

// Spaces, tabs and the other horizontal separators; line breaks stay, so a square pasted with a
// trailing newline is refused rather than silently accepted.
bool isBlank(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The end is exclusive and both loops stop where they meet, so text made only of blanks comes out
// empty and normalise then refuses it for its length.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Compares plain code units, so digits and letters from other scripts never pass as ASCII ones.
bool inRange(QChar c, char low, char high) {
    return c.unicode() >= static_cast<char16_t>(low) && c.unicode() <= static_cast<char16_t>(high);
}

QChar upper(QChar c) {
    return inRange(c, 'a', 'z') ? QChar(c.unicode() - u'a' + u'A') : c;
}

QChar lower(QChar c) {
    return inRange(c, 'A', 'Z') ? QChar(c.unicode() - u'A' + u'a') : c;
}

// The caller keeps the steps inside the alphabet wanted; nothing is checked here.
QChar offsetChar(char base, double steps) {
    return QChar(static_cast<char16_t>(base + static_cast<int>(std::floor(steps))));
}

}  // namespace

namespace Maidenhead {

// The position decides the alphabet: 0 and 1 are field letters, 4 and 5 subsquare letters, and the
// default case takes the digits at 2, 3, 6 and 7. The first character that doesn't fit refuses the
// whole text.
std::optional<QString> normalise(const QString& text) {
    const QString t = trimBlanks(text);
    if (t.size() != 4 && t.size() != 6 && t.size() != 8) {
        return std::nullopt;
    }
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        QChar c = t.at(i);
        bool ok = false;
        switch (i) {
            case 0:
            case 1:
                c = upper(c);
                ok = inRange(c, 'A', 'R');
                break;
            case 4:
            case 5:
                c = lower(c);
                ok = inRange(c, 'a', 'x');
                break;
            default:
                ok = inRange(c, '0', '9');
                break;
        }
        if (!ok) {
            return std::nullopt;
        }
        out.append(c);
    }
    return out;
}

// Each pair divides what the pair before it left over. For latitude 48.1 and longitude 11.6, x =
// 191.6 and y = 138.1: 9.58 and 13.81 give "JN", 5.8 and 8.1 give "58", 19.2 and 2.4 give "tc".
QString locator(double latitude, double longitude, int precision) {
    double x = longitude + 180;
    double y = latitude + 90;
    // !(x > 0) also catches NaN, which would otherwise reach an integer conversion.
    x = !(x > 0) ? 0 : std::min(x, 359.999999);
    // The upper limits lie just under 180 and 360 because the pole or longitude 180 itself would
    // yield step 18, the letter "S", which normalise refuses.
    y = !(y > 0) ? 0 : std::min(y, 179.999999);

    QString out;
    out.append(offsetChar('A', x / 20));
    out.append(offsetChar('A', y / 10));
    out.append(offsetChar('0', std::fmod(x, 20) / 2));
    out.append(offsetChar('0', std::fmod(y, 10)));
    if (precision < 6) {
        return out;
    }
    // Counted in subsquares, 0 up to but not including 24; the fractions are used again for the
    // last two digits.
    const double u = std::fmod(x, 2) * 12;
    const double v = std::fmod(y, 1) * 24;
    out.append(offsetChar('a', u));
    out.append(offsetChar('a', v));
    if (precision < 8) {
        return out;
    }
    out.append(offsetChar('0', std::fmod(u, 1) * 10));
    out.append(offsetChar('0', std::fmod(v, 1) * 10));
    return out;
}

std::optional<Position> centre(const QString& text) {
    const std::optional<QString> square = normalise(text);
    if (!square) {
        return std::nullopt;
    }
    const QString& s = *square;
    // Subtracting a fixed base works only because normalise has already settled the case of each
    // letter.
    const auto letter = [&](int i, char16_t base) { return double(s.at(i).unicode() - base); };
    const auto digit = [&](int i) { return double(s.at(i).unicode() - u'0'); };

    // This is the south-west corner of the square. "JN58" gives longitude 5 * 2 + 9 * 20 - 180 =
    // 10 and latitude 8 + 13 * 10 - 90 = 48; each return adds half a cell of its own size, here
    // making 48.5 and 11.
    double lon = digit(2) * 2 + letter(0, u'A') * 20 - 180;
    double lat = digit(3) + letter(1, u'A') * 10 - 90;
    if (s.size() == 4) {
        return Position{lat + 0.5, lon + 1};
    }
    lon += letter(4, u'a') / 12;
    lat += letter(5, u'a') / 24;
    if (s.size() == 6) {
        return Position{lat + 1.0 / 48, lon + 1.0 / 24};
    }
    return Position{lat + digit(7) / 240 + 1.0 / 480, lon + digit(6) / 120 + 1.0 / 240};
}

}  // namespace Maidenhead
