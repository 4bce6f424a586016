// SPDX-License-Identifier: MIT
#include "core/share/spectrum_upload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "core/share/spectrum_summary.h"

namespace SpectrumUpload {

// Builds, sends and judges one JSON POST: post() sends what request() prepared, and once the reply
// has finished succeeded() reduces it to the single bool the caller gets. Nothing is retried here.
QNetworkRequest request(const QUrl& endpoint, int timeoutMs) {
    QNetworkRequest r(endpoint);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    r.setRawHeader(QByteArrayLiteral("X-Sondrelix-Schema"), SpectrumSummary::kSchema.toUtf8());
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setTransferTimeout(timeoutMs);
    return r;
}

bool succeeded(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return false;  // no HTTP answer at all
    }
    const int code = status.toInt();
    // Both tests are needed: under the manual policy a 302 finishes with NoError, and a connection
    // lost midway through the answer can still carry status 200.
    return reply.error() == QNetworkReply::NoError && code >= 200 && code <= 299;
}

void post(QNetworkAccessManager& network, const QUrl& endpoint, const QByteArray& body,
          int timeoutMs, QObject* context, std::function<void(bool delivered)> done) {
    QNetworkReply* reply = network.post(request(endpoint, timeoutMs), body);
    // Destroying the context drops this connection. The one below hangs on the reply itself, so
    // the reply is freed even then.
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, done = std::move(done)] { done(succeeded(*reply)); });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace SpectrumUpload
