// SPDX-License-Identifier: MIT
#include "core/station/station_api.h"

#include <cmath>
#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include "core/common/whole_number.h"
#include "core/station/station_address.h"

namespace StationAPI {

namespace {

// Keeps no cookie: station sessions are ephemeral.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool usableBase(const QUrl& base) {
    return base.isValid() && base.scheme() == QLatin1String("http") && !base.host().isEmpty()
           && base.port() >= 1;
}

QByteArray bearer(const QString& token) {
    // A header value cannot hold control characters; one that does would split the header.
    QByteArray value = QByteArrayLiteral("Bearer ");
    for (const char c : token.toUtf8()) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            value.append(c);
        }
    }
    return value;
}

struct Exchange {
    bool timedOut = false;
    bool tooLarge = false;
    // Set as the context starts to go. A widget announces its end from ~QWidget, while a
    // QPointer to it still holds: the abort's "finished" must not reach the half-destroyed object.
    bool contextGone = false;
    QByteArray body;
};

}  // namespace

QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager;
        configure(*m);
        return m;
    }();
    return *manager;
}

void configure(QNetworkAccessManager& manager) {
    manager.setProxy(QNetworkProxy::NoProxy);
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager.setCookieJar(new NoCookies(&manager));
    manager.setAutoDeleteReplies(false);
}

std::optional<Request> request(const QUrl& base, const QString& path,
                               const std::optional<QString>& token, const QByteArray& method,
                               const std::optional<Json>& body) {
    if (!usableBase(base)) {
        return std::nullopt;
    }
    QUrl url = base;
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    url.setPath(mark < 0 ? path : path.left(mark), QUrl::StrictMode);
    if (mark >= 0) {
        url.setQuery(path.mid(mark + 1), QUrl::StrictMode);
    }
    if (!url.isValid()) {
        return std::nullopt;
    }
    Request r;
    r.request = QNetworkRequest(url);
    r.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::ManualRedirectPolicy);
    r.request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.method = method;
    if (token) {
        r.request.setRawHeader(QByteArrayLiteral("Authorization"), bearer(*token));
    }
    if (body) {
        r.request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        r.body = json_coding::dumpCompact(*body);
    }
    return r;
}

std::optional<QString> errorText(const QByteArray& body) {
    if (const auto json = json_coding::parse(body); json && json->is_object()) {
        const auto it = json->find("error");
        if (it != json->end() && it->is_string()) {
            return QString::fromStdString(it->get_ref<const std::string&>());
        }
    }
    return std::nullopt;
}

std::optional<StationFailure> check(std::optional<int> httpStatus, const QByteArray& body) {
    if (!httpStatus) {
        return StationFailure{StationFailure::Kind::Answer,
                              QStringLiteral("The station didn't answer.")};
    }
    if (*httpStatus == 200) {
        return std::nullopt;
    }
    return StationFailure{
        StationFailure::Kind::Answer,
        errorText(body).value_or(QStringLiteral("The station answered with an error (")
                                 + QString::number(*httpStatus) + QStringLiteral(").")),
        *httpStatus};
}

void send(QNetworkAccessManager& manager, const Request& request, int timeoutMs, QObject* context,
          AnswerHandler done) {
    QNetworkReply* reply = nullptr;
    if (request.method == "GET") {
        reply = manager.get(request.request);
    } else if (request.method == "POST") {
        reply = manager.post(request.request, request.body);
    } else {
        reply = manager.sendCustomRequest(request.request, request.method, request.body);
    }
    auto exchange = std::make_shared<Exchange>();
    // Our own idle timer, so a time-out is told apart from any other abort.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->start(timeoutMs);
    QObject::connect(idle, &QTimer::timeout, reply, [reply, exchange] {
        exchange->timedOut = true;
        reply->abort();
    });
    auto take = [reply, exchange, idle, timeoutMs] {
        idle->start(timeoutMs);
        if (exchange->tooLarge) {
            return;
        }
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (reply->isOpen()) {
            exchange->body += reply->readAll();
        }
        if (announced > kMaxAnswerBytes || exchange->body.size() > kMaxAnswerBytes) {
            exchange->tooLarge = true;
            exchange->body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, take);
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle,
                     [idle, timeoutMs] { idle->start(timeoutMs); });
    QObject::connect(
        reply, &QNetworkReply::finished, context,
        [reply, exchange, take, caller = QPointer<QObject>(context), done = std::move(done)] {
            // A context being destroyed aborts the reply, which finishes at once: not an answer.
            if (!caller || exchange->contextGone) {
                return;
            }
            take();
            Answer answer;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (exchange->timedOut) {
                answer.transport = StationFailure{StationFailure::Kind::Transport,
                                                  QStringLiteral("The request timed out.")};
            } else if (exchange->tooLarge) {
                answer.transport =
                    StationFailure{StationFailure::Kind::Transport,
                                   QStringLiteral("The station's answer was too large.")};
            } else if (status.isValid()) {
                answer.status = status.toInt();
                answer.body = exchange->body;
            } else if (reply->error() != QNetworkReply::NoError) {
                answer.transport =
                    StationFailure{StationFailure::Kind::Transport, reply->errorString()};
            }
            done(answer);
        });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(context, &QObject::destroyed, reply, [reply, exchange] {
        exchange->contextGone = true;
        reply->abort();
    });
}

namespace {

void sendChecked(const std::optional<Request>& built, int timeoutMs, QObject* context,
                 std::function<void(StationResult<QByteArray>)> done) {
    if (!built) {
        // Reported on the next turn of the event loop, as an answer would be.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(addressFailure()); });
        return;
    }
    send(network(), *built, timeoutMs, context, [done = std::move(done)](const Answer& answer) {
        if (answer.transport) {
            done(*answer.transport);
        } else if (auto failure = check(answer.status, answer.body)) {
            done(*failure);
        } else {
            done(answer.body);
        }
    });
}

}  // namespace

void getJson(const QUrl& base, const QString& path, const std::optional<QString>& token,
             int timeoutMs, QObject* context, std::function<void(StationResult<Json>)> done) {
    sendChecked(request(base, path, token), timeoutMs, context,
                [done = std::move(done)](StationResult<QByteArray> result) {
                    if (!result.ok()) {
                        done(result.failure());
                        return;
                    }
                    auto json = json_coding::parse(result.value());
                    if (!json) {
                        done(StationFailure{StationFailure::Kind::Decode, decodeFailureMessage()});
                        return;
                    }
                    done(std::move(*json));
                });
}

void post(const QUrl& base, const QString& path, const std::optional<QString>& token,
          const Json& body, int timeoutMs, QObject* context,
          std::function<void(StationResult<Json>)> done) {
    sendChecked(request(base, path, token, QByteArrayLiteral("POST"), body), timeoutMs, context,
                [done = std::move(done)](StationResult<QByteArray> result) {
                    if (!result.ok()) {
                        done(result.failure());
                        return;
                    }
                    auto json = json_coding::parse(result.value());
                    done(json && json->is_object() ? std::move(*json) : Json::object());
                });
}

QString decodeFailureMessage() {
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

StationFailure addressFailure() {
    return StationFailure{StationFailure::Kind::Address, StationAddress::unusableMessage()};
}

QString encodeQueryValue(const QString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.'
                                || byte == '_' || byte == '~';
        if (unreserved) {
            out.append(QLatin1Char(c));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0xF]));
        }
    }
    return out;
}

QString clipsPath(const QString& query) {
    return QStringLiteral("/api/clips?q=") + encodeQueryValue(query);
}

QUrl clipUrl(const QUrl& base, const QString& file) {
    if (!usableBase(base)) {
        return {};
    }
    QUrl url = base;
    // The whole name as one encoded segment: "/" becomes %2F, which QUrl keeps encoded.
    url.setPath(QStringLiteral("/clips/") + QString::fromLatin1(QUrl::toPercentEncoding(file)),
                QUrl::TolerantMode);
    return url;
}

std::optional<Json> tuneBody(const Tuning& tuning) {
    if (!std::isfinite(tuning.frequency) || !std::isfinite(tuning.bandwidth)
        || !std::isfinite(tuning.squelch)) {
        return std::nullopt;
    }
    std::int64_t gain = -1;
    if (!tuning.autoGain) {
        const auto whole = wholeNumber<std::int64_t>(tuning.gain);
        if (!whole) {
            return std::nullopt;
        }
        gain = *whole;
    }
    return Json{
        {"freq",    json_coding::number(tuning.frequency)},
        {"mode",    tuning.mode.rawCString()             },
        {"bw",      json_coding::number(tuning.bandwidth)},
        {"squelch", json_coding::number(tuning.squelch)  },
        {"gain",    gain                                 },
    };
}

std::optional<QString> streamQuery(const Tuning& tuning, const QString& iqKind) {
    const auto frequency = wholeNumber<std::int64_t>(tuning.frequency);
    const auto bandwidth = wholeNumber<std::int64_t>(tuning.bandwidth);
    const auto squelch = wholeNumber<std::int64_t>(tuning.squelch);
    const auto gain =
        tuning.autoGain ? std::optional<std::int64_t>(-1) : wholeNumber<std::int64_t>(tuning.gain);
    if (!frequency || !bandwidth || !squelch || !gain) {
        return std::nullopt;
    }
    QString query = QStringLiteral("freq=") + QString::number(*frequency) + QStringLiteral("&mode=")
                    + tuning.mode.rawValue() + QStringLiteral("&bw=") + QString::number(*bandwidth)
                    + QStringLiteral("&squelch=") + QString::number(*squelch)
                    + QStringLiteral("&gain=") + QString::number(*gain);
    if (!iqKind.isEmpty()) {
        query += QStringLiteral("&iq=") + iqKind;
    }
    return query;
}

}  // namespace StationAPI
