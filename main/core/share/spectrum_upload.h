// SPDX-License-Identifier: MIT
#pragma once

// Posting a summary to the map server: POST of the summary's JSON with "Content-Type:
// application/json" and "X-Sondrelix-Schema: sondrelix.spectrum-summary/1". Success is an HTTP
// status from 200 to 299; the answer's body is ignored. Redirects are not followed: a POST that
// is redirected would arrive as a body-less GET, and the summary would be lost while the final
// answer looked like success. TLS errors are never ignored. Main thread.

#include <functional>

#include <QByteArray>
#include <QNetworkRequest>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

namespace SpectrumUpload {

// How long the request may go without progress before it is given up.
inline constexpr int kTimeoutMs = 30'000;

QNetworkRequest request(const QUrl& endpoint, int timeoutMs = kTimeoutMs);

// Whether a finished reply counts as delivered.
bool succeeded(QNetworkReply& reply);

// Starts the POST; `done` is called once, on `context`'s thread, with whether the summary was
// delivered (never when `context` is destroyed first). The reply deletes itself.
void post(QNetworkAccessManager& network, const QUrl& endpoint, const QByteArray& body,
          int timeoutMs, QObject* context, std::function<void(bool delivered)> done);

}  // namespace SpectrumUpload
