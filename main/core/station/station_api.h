// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include "core/common/json_coding.h"
#include "core/radio/demod_mode.h"
#include "core/station/station_failure.h"

class QNetworkAccessManager;
class QObject;

// The client side of a station's HTTP API. Every request resolves a fixed path against the
// station's base URL; after pairing the requests carry the station's token as a bearer token.
// Station traffic never goes through a proxy, never follows a redirect (a 3xx is an error, so a
// token never travels to another server), keeps no cookies and reads at most 8 MiB of an answer.
//
// Threads: the shared manager and the asynchronous calls belong to the main thread; request(),
// check() and the body and path builders are pure and usable anywhere.
namespace StationAPI {

using Json = json_coding::Json;

inline constexpr std::int64_t kMaxAnswerBytes = 8 * 1024 * 1024;
inline constexpr int kDefaultTimeoutMs = 6000;

// The manager of the main thread's requests, made on first use and configured as below.
QNetworkAccessManager& network();
// No proxy (whatever http_proxy says), no redirects followed, no cookie store.
void configure(QNetworkAccessManager& manager);

struct Request {
    QNetworkRequest request;
    QByteArray method;
    QByteArray body;
};

// Builds one request: `path` (with its query) on `base`; "Authorization: Bearer <token>" when a
// token is given, also an empty one; a JSON body is written compact with "Content-Type:
// application/json". None when `base` is not a usable station address.
std::optional<Request> request(const QUrl& base, const QString& path,
                               const std::optional<QString>& token,
                               const QByteArray& method = QByteArrayLiteral("GET"),
                               const std::optional<Json>& body = std::nullopt);

// The "error" text of a refusal's body: when the body is a JSON object with a text there, even
// an empty one; else none.
std::optional<QString> errorText(const QByteArray& body);

// Judges an answer: only status 200 succeeds. Otherwise the failure carries the body's
// errorText(), else "The station answered with an error (<status>).". No status at all: "The
// station didn't answer.".
std::optional<StationFailure> check(std::optional<int> httpStatus, const QByteArray& body);

// The raw outcome of one exchange, before judging.
struct Answer {
    std::optional<int> status;  // none: no HTTP answer
    QByteArray body;
    std::optional<StationFailure> transport;  // set when the exchange itself failed
};
using AnswerHandler = std::function<void(const Answer&)>;

// Sends on `manager` and hands the whole answer to `done` on `context`'s thread; nothing is called
// when `context` is destroyed first (the request is then aborted). `timeoutMs` is the longest
// silence allowed while waiting. An answer over 8 MiB is cut off and fails.
void send(QNetworkAccessManager& manager, const Request& request, int timeoutMs, QObject* context,
          AnswerHandler done);

// GET, checked, the body parsed as JSON and handed to `decode` (which throws
// json_coding::JsonDecodeError for a body of the wrong shape).
void getJson(const QUrl& base, const QString& path, const std::optional<QString>& token,
             int timeoutMs, QObject* context, std::function<void(StationResult<Json>)> done);

template <typename T>
void get(const QUrl& base, const QString& path, const std::optional<QString>& token, int timeoutMs,
         QObject* context, std::function<void(StationResult<T>)> done);

// POST with a JSON body, checked; gives the answer when it is a JSON object, else an empty
// object (no error).
void post(const QUrl& base, const QString& path, const std::optional<QString>& token,
          const Json& body, int timeoutMs, QObject* context,
          std::function<void(StationResult<Json>)> done);

// "The data couldn't be read because it isn't in the correct format."
QString decodeFailureMessage();
// The failure for a station whose address cannot be used.
StationFailure addressFailure();

// Every byte of the text's UTF-8 form other than A-Z, a-z, 0-9 and "-._~" as "%XX".
QString encodeQueryValue(const QString& text);
// "/api/clips?q=" + the encoded search text.
QString clipsPath(const QString& query);
// base + "/clips/" + the file name as one path segment ("/" written %2F); an empty URL when
// the base is not a usable station address.
QUrl clipUrl(const QUrl& base, const QString& file);

// The wanted tuning of a listening session.
struct Tuning {
    double frequency = 0.0;  // Hz
    DemodMode mode = DemodMode::nfm;
    double bandwidth = 0.0;   // Hz
    double squelch = -150.0;  // dBFS
    bool autoGain = true;
    double gain = 60.0;

    friend bool operator==(const Tuning&, const Tuning&) = default;
};

// {"freq", "mode", "bw", "squelch", "gain"} of POST /api/remote/tune: -1 for automatic gain,
// else the gain truncated. None when a value is not finite or the gain does not fit 64 bits.
std::optional<Json> tuneBody(const Tuning& tuning);
// "freq=145500000&mode=NFM&bw=12500&squelch=-150&gain=-1" (+ "&iq=<kind>" when given), each
// number truncated toward zero. None when a value is not finite or does not fit 64 bits.
std::optional<QString> streamQuery(const Tuning& tuning, const QString& iqKind = {});

}  // namespace StationAPI

template <typename T>
void StationAPI::get(const QUrl& base, const QString& path, const std::optional<QString>& token,
                     int timeoutMs, QObject* context, std::function<void(StationResult<T>)> done) {
    getJson(base, path, token, timeoutMs, context,
            [done = std::move(done)](StationResult<Json> result) {
                if (!result.ok()) {
                    done(result.failure());
                    return;
                }
                std::optional<T> decoded;
                try {
                    decoded = T::fromJson(result.value());
                } catch (const json_coding::JsonDecodeError&) {
                    done(StationFailure{StationFailure::Kind::Decode, decodeFailureMessage()});
                    return;
                }
                done(std::move(*decoded));
            });
}
