// SPDX-License-Identifier: MIT
#include "ui/shell/updater.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"
#include "ui/shell/update_rules.h"

// Fetches the feed and turns the reply into one outcome, which goes to a callback or, through
// check(), into a message box. checkNow() stores the callback and closes the gate m_canCheck;
// finish() sorts the reply, reopens the gate and hands the outcome over. The feed address is read
// anew at each check, so a changed preference counts from the next one. With the environment
// variable set, the gate never opens.
Updater::Updater(QObject* parent)
    : Updater([] { return PreferenceStore::shared().stringValue(kFeedKey).value_or(QString()); },
              AppInfo::version(), !qEnvironmentVariableIsSet("SONDRELIX_DEBUG_SHOT"), parent) {}

Updater::Updater(std::function<QString()> feed, QString version, bool start, QObject* parent)
    : QObject(parent), m_feed(std::move(feed)), m_version(std::move(version)), m_started(start) {
    setCanCheck(m_started);
}

Updater::~Updater() = default;

void Updater::setCanCheck(bool on) {
    if (on != m_canCheck) {
        m_canCheck = on;
        Q_EMIT canCheckChanged();
    }
}

void Updater::checkNow(std::function<void(const Outcome&)> done) {
    if (!m_canCheck) {
        return;
    }
    const std::optional<QUrl> address = UpdateRules::feedAddress(m_feed ? m_feed() : QString());
    if (!address) {
        // Reports before checkNow() returns and leaves the gate open, as no request was started.
        done(Outcome{Result::noFeed, UpdateRules::noFeedMessage()});
        return;
    }
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
    }
    m_done = std::move(done);
    // m_done has room for one callback, so a second check must not start before finish() has used
    // it.
    setCanCheck(false);
    QNetworkRequest request(*address);
    // Redirects are followed, but never from https down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // Qt aborts the transfer when no bytes arrive for this long; that too ends in finish() as an
    // error.
    request.setTransferTimeout(kTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Sondrelix/") + m_version);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > UpdateRules::kMaxFeedBytes) {
            // Aborting still emits finished(), so a feed that outgrows the limit is reported as
            // unreachable.
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void Updater::finish(QNetworkReply* reply) {
    reply->deleteLater();
    Outcome outcome;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt also reports HTTP failures such as 404 as errors here; the status test after it catches
    // answers like 204 that are no error but bring no feed.
    if (reply->error() != QNetworkReply::NoError) {
        outcome = {Result::unreachable, UpdateRules::unreachableMessage(reply->errorString())};
    } else if (status != 200) {
        outcome = {Result::unreachable, UpdateRules::unreachableMessage(
                                            QStringLiteral("the server answered %1.").arg(status))};
    } else if (const std::optional<UpdateRules::Release> release =
                   UpdateRules::parseFeed(reply->read(UpdateRules::kMaxFeedBytes + 1))) {
        // The read above takes one byte more than the limit, so parseFeed can refuse a body that
        // is too long instead of parsing a cut one.
        outcome = UpdateRules::isNewer(release->version, m_version)
                      ? Outcome{Result::newer, UpdateRules::newerMessage(*release, m_version)}
                      : Outcome{Result::upToDate, UpdateRules::upToDateMessage(m_version)};
    } else {
        outcome = {Result::malformed, UpdateRules::malformedMessage()};
    }
    setCanCheck(m_started);
    // Emptied before the call, and after the gate is open again, so the callback may itself start
    // another check without its new m_done being lost.
    if (auto done = std::exchange(m_done, {})) {
        done(outcome);
    }
}

void Updater::check(QWidget* window) {
    // The window can close while the request runs; the box then opens without a parent.
    QPointer<QWidget> owner(window);
    checkNow([owner](const Outcome& outcome) {
        auto* box = new QMessageBox(
            outcome.result == Result::newer || outcome.result == Result::upToDate
                    || outcome.result == Result::noFeed
                ? QMessageBox::Information
                : QMessageBox::Warning,
            QStringLiteral("Check for Updates"), outcome.message, QMessageBox::Ok, owner.data());
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}
