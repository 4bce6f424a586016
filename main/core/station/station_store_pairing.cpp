// SPDX-License-Identifier: MIT
// Pairing, forgetting, renaming and moving stations.
#include <QPointer>
#include <QTimer>

#include "core/station/station_address.h"
#include "core/station/station_api.h"
#include "core/station/station_hello.h"
#include "core/station/station_store.h"
#include "core/station/token_vault.h"

namespace {

// The characters of the typed code that Unicode counts as numbers, in order.
QString numericCharacters(const QString& code) {
    // toUcs4() walks whole code points, so a digit stored as a surrogate pair counts as one
    // character. Separators drop out: "12-34 56" becomes "123456". Digits of other scripts pass
    // through unconverted, and a code without any gives an empty string.
    QString digits;
    for (const char32_t c : code.toUcs4()) {
        // isDigit() covers decimal digits only. The two extra categories let in characters such as
        // Roman numerals and superscripts.
        if (QChar::isDigit(c) || QChar::category(c) == QChar::Number_Letter
            || QChar::category(c) == QChar::Number_Other) {
            digits.append(QString::fromUcs4(&c, 1));
        }
    }
    return digits;
}

// A key that would not survive as one header value is no key.
bool usableToken(const QString& token) {
    // Carriage return and line feed fall under Other_Control. The Unicode line and paragraph
    // separators have categories of their own, so they are tested by name.
    for (const QChar c : token) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Pairing takes two requests in a row: hello tells who the station is, then the code is exchanged
// for a key. Both run with the store as their context, so a pairing that succeeds is still
// recorded when the caller has gone away meanwhile.
void StationStore::pair(const QString& host, std::int64_t port, const QString& code,
                        QObject* context, std::function<void(StationResult<PairedStation>)> done) {
    QPointer<QObject> caller(context);
    // The QPointer turns null when the caller's object is destroyed, and the result is then
    // dropped. A null context silences done in the same way.
    auto finish = [caller, done](StationResult<PairedStation> result) {
        if (caller && done) {
            done(std::move(result));
        }
    };
    const auto base = StationAddress::baseUrl(host, port);
    if (!base) {
        // The failure is delivered through the event loop, not from inside this call, so the
        // caller can finish its own setup before done runs.
        QTimer::singleShot(0, this, [finish] { finish(StationAPI::addressFailure()); });
        return;
    }
    const StationTiming& t = timing();
    StationAPI::get<StationHello>(
        *base, QStringLiteral("/api/remote/hello"), std::nullopt,
        static_cast<int>(t.requestTimeout.count()), this,
        [this, base = *base, host, port, code, finish](StationResult<StationHello> hello) {
            // Whatever went wrong with hello, the caller gets this one message with the address. A
            // failure of the pair request below is passed on unchanged instead.
            if (!hello.ok()) {
                finish(StationFailure{
                    StationFailure::Kind::Answer,
                    QStringLiteral("No Sondrelix Station answered at ") + host + QLatin1Char(':')
                        + QString::number(port)
                        + QStringLiteral(". Check the address, and that the station is "
                                         "on.")});
                return;
            }
            const StationAPI::Json body = {
                {"code",   json_coding::string(numericCharacters(code))},
                {"client", json_coding::string(clientID())             },
                {"name",   json_coding::string(clientName())           },
            };
            // This request goes out without a key too, since the key is what it brings back. The
            // hello answer travels along by value because it supplies the id and name of the new
            // record.
            StationAPI::post(
                base, QStringLiteral("/api/remote/pair"), std::nullopt, body,
                static_cast<int>(timing().requestTimeout.count()), this,
                [this, host, port, hello = hello.value(),
                 finish](StationResult<StationAPI::Json> answer) {
                    if (!answer.ok()) {
                        finish(answer.failure());
                        return;
                    }
                    const auto token = answer.value().find("token");
                    // The order of these tests matters: the iterator may be read only once it is
                    // known not to be the end, and get_ref() throws on a value that isn't text.
                    if (token == answer.value().end() || !token->is_string()
                        || !usableToken(
                            QString::fromStdString(token->get_ref<const std::string&>()))) {
                        finish(
                            StationFailure{StationFailure::Kind::Answer,
                                           QStringLiteral("The station didn't send a key back.")});
                        return;
                    }
                    PairedStation station;
                    station.id = hello.id;
                    station.name = hello.name;
                    station.host = host;
                    station.port = port;
                    station.token = QString::fromStdString(token->get_ref<const std::string&>());
                    // Whole seconds, as stations.json keeps it.
                    const QDateTime now = QDateTime::currentDateTimeUtc();
                    // Taking off the millisecond part rounds down: 12:00:05.730 less 730 ms is
                    // 12:00:05.000.
                    station.added = now.addMSecs(-now.time().msec());
                    // Ids stay unique in the list. Pairing a known station again replaces its old
                    // entry and moves it to the end.
                    m_stations.removeIf([&](const PairedStation& s) { return s.id == station.id; });
                    m_stations.append(station);
                    m_suggestions.erase(station.id);
                    m_legacyTokens.erase(station.id);
                    // This has to precede refresh(), which passes over stations whose key is still
                    // waiting.
                    setKeyState(station.id, KeyState::ready);
                    if (m_refusals.erase(station.id) > 0) {
                        Q_EMIT refusalsChanged();
                    }
                    // The pairing ends once the key is kept, so the sheet can say when it was
                    // not; the station is listed and polled meanwhile.
                    keepKey(station.id, station.token,
                            [finish, station](bool) { finish(station); });
                    save();
                    Q_EMIT stationsChanged();
                    // If a poll with an older key is still out, refresh() skips the station. The
                    // callback in poll() then sees that the token differs and asks again with the
                    // new one.
                    refresh();
                });
        });
}

void StationStore::forget(const PairedStation& station) {
    // stopListening() also refreshes while the station is still listed, so a poll of it may start
    // here. Its callback looks the station up again and stores nothing once it is gone.
    if (m_listener && m_listener->station().id == station.id) {
        stopListening();
    }
    // The station is told in the background with its own key; the answer does not matter.
    StationAPI::post(station.base(), QStringLiteral("/api/remote/unpair"), station.token,
                     StationAPI::Json::object(), static_cast<int>(timing().requestTimeout.count()),
                     this, [](const StationResult<StationAPI::Json>&) {});
    m_stations.removeIf([&](const PairedStation& s) { return s.id == station.id; });
    // erase() returns the number of entries removed, so the signal goes out only when something
    // changed.
    if (m_live.erase(station.id) > 0) {
        Q_EMIT liveChanged();
    }
    if (m_suggestions.erase(station.id) > 0) {
        Q_EMIT suggestedAddressesChanged();
    }
    m_keeper->remove(station.id);
    m_vaulted.erase(station.id);
    m_writing.erase(station.id);
    m_legacyTokens.erase(station.id);
    m_keys.erase(station.id);
    m_keyProblems.erase(station.id);
    if (m_refusals.erase(station.id) > 0) {
        Q_EMIT refusalsChanged();
    }
    save();
    Q_EMIT stationsChanged();
}

// The record passed in serves only for its id; the change is made to the entry in the list. An
// unknown id changes nothing, and the host is stored as given.
void StationStore::setAddress(const PairedStation& station, const QString& host,
                              std::int64_t port) {
    for (PairedStation& listed : m_stations) {
        if (listed.id != station.id) {
            continue;
        }
        listed.host = host;
        listed.port = port;
        // A new address settles any pending suggestion, whether it came from
        // acceptSuggestedAddress() or was typed in.
        if (m_suggestions.erase(station.id) > 0) {
            Q_EMIT suggestedAddressesChanged();
        }
        save();
        Q_EMIT stationsChanged();
        refresh();
        return;
    }
}

// An empty name is ignored, so the old one stays. Nothing used to reach the station changes, hence
// no refresh.
void StationStore::rename(const PairedStation& station, const QString& name) {
    if (name.isEmpty()) {
        return;
    }
    for (PairedStation& listed : m_stations) {
        if (listed.id == station.id) {
            listed.name = name;
            save();
            Q_EMIT stationsChanged();
            return;
        }
    }
}

void StationStore::acceptSuggestedAddress(const QString& stationId) {
    const auto suggestion = m_suggestions.find(stationId);
    const auto listed = station(stationId);
    if (suggestion == m_suggestions.end() || !listed) {
        return;
    }
    // The copy is needed: setAddress() takes the host by reference and erases this suggestion,
    // which would destroy the text while it may still be in use.
    const Suggestion address = suggestion->second;
    setAddress(*listed, address.host, address.port);
}

// The station keeps its current address. A second call finds nothing to erase and emits nothing.
void StationStore::dismissSuggestedAddress(const QString& stationId) {
    if (m_suggestions.erase(stationId) > 0) {
        Q_EMIT suggestedAddressesChanged();
    }
}
