// SPDX-License-Identifier: MIT
#include "core/station/station_address.h"

#include "core/common/number_text.h"

namespace StationAddress {

namespace {

std::optional<std::int64_t> readPort(QStringView text) {
    // Digits 0 to 9 only: toLatin1 turns any other character into something parseInteger
    // refuses.
    return parseInteger(text.toLatin1().toStdString());
}

}  // namespace

std::optional<HostPort> parse(const QString& typed) {
    QString text = typed.trimmed();
    if (const qsizetype scheme = text.indexOf(QStringLiteral("://")); scheme >= 0) {
        text = text.mid(scheme + 3);
    }
    if (const qsizetype slash = text.indexOf(QLatin1Char('/')); slash >= 0) {
        text = text.left(slash);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (text.startsWith(QLatin1Char('[')) && text.contains(QLatin1Char(']'))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        HostPort address{text.mid(1, close - 1), kDefaultPort};
        const QStringView rest = QStringView(text).mid(close + 1);
        if (rest.startsWith(QLatin1Char(':'))) {
            address.port = readPort(rest.mid(1)).value_or(kDefaultPort);
        }
        return address;
    }
    // Two or more colons can only be an IPv6 address written without brackets ("fe80::1" must
    // not read as host "fe80" with port 1).
    if (text.count(QLatin1Char(':')) >= 2) {
        return HostPort{text, kDefaultPort};
    }
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() == 2) {
        if (const auto port = readPort(pieces[1])) {
            return HostPort{pieces[0], *port};
        }
    }
    return HostPort{text, kDefaultPort};
}

QString unusableMessage() {
    return QStringLiteral(
        "That address can't be used. Type a host name or IP address, and a port from 1 to "
        "65535.");
}

std::optional<QUrl> baseUrl(const QString& host, std::int64_t port) {
    if (host.isEmpty() || port < 1 || port > 65535) {
        return std::nullopt;
    }
    for (const QChar c : host) {
        if (c.isSpace() || c == QLatin1Char('@') || c == QLatin1Char('/') || c == QLatin1Char('?')
            || c == QLatin1Char('#') || c == QLatin1Char('[') || c == QLatin1Char(']')
            || c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(static_cast<int>(port));
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace StationAddress
