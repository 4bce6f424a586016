// SPDX-License-Identifier: MIT
#include "core/library/iso8601.h"

#include <QRegularExpression>

// Turns dates into UTC ISO 8601 text and back: both writers convert to UTC first and give an empty
// string for an invalid date, while the reader takes whole seconds only, so text written with
// milliseconds does not read back.
QString isoDateText(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    return date.toUTC().toString(Qt::ISODate);
}

QString isoDateTextWithMs(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> dateFromIsoText(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    auto field = [&m](int i) { return m.capturedView(i).toInt(); };
    const QDate day(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    // The pattern checks digit counts only, so month 13, hour 24 or second 60 gets this far and is
    // rejected here.
    if (!day.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (m.capturedView(7) != QLatin1String("Z")) {
        if (field(9) > 23 || field(10) > 59) {
            return std::nullopt;
        }
        // "+02:00" gives 7200, so 18:04:05 becomes 16:04:05 UTC below; "-02:00" gives -7200 and
        // 20:04:05.
        offsetSeconds =
            (field(9) * 3600 + field(10) * 60) * (m.capturedView(8) == QLatin1String("-") ? -1 : 1);
    }
    // The text's wall clock is `offsetSeconds` ahead of UTC.
    const QDateTime date = QDateTime(day, time, Qt::UTC).addSecs(-offsetSeconds);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}
