// SPDX-License-Identifier: MIT
#include "core/station/keyring_token_vault.h"

#include <future>
#include <memory>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <qt6keychain/keychain.h>

#include "core/station/file_token_vault.h"

namespace {

struct Outcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Starts `job` (made and run on the keyring thread) and hands its outcome to the promise.
void run(QKeychain::Job* job, std::shared_ptr<std::promise<Outcome>> promise) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never the clear-text settings file
    QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* done) {
        Outcome outcome{done->error(), {}};
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome.text = read->textData();
        }
        promise->set_value(outcome);
    });
    job->start();
}

}  // namespace

namespace {

// The process's keyring thread and the object its jobs are made under; started on first use
// and kept until the process ends.
QObject* keyringHost() {
    static QObject* host = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("Keyring"));
        auto* object = new QObject;
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return host;
}

}  // namespace

KeyringTokenVault::KeyringTokenVault(int timeoutMs)
    : m_host(keyringHost()), m_timeoutMs(timeoutMs) {}

namespace {

template <typename MakeJob>
std::optional<Outcome> perform(QObject* host, int timeoutMs, MakeJob makeJob) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        host, [host, promise, makeJob] { run(makeJob(host), promise); }, Qt::QueuedConnection);
    if (future.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

}  // namespace

std::optional<QString> KeyringTokenVault::read(const QString& stationId) {
    const auto outcome = perform(m_host, m_timeoutMs, [stationId](QObject* host) {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), host);
        job->setKey(stationId);
        return job;
    });
    if (!outcome || outcome->error != QKeychain::NoError) {
        return std::nullopt;
    }
    return outcome->text;
}

bool KeyringTokenVault::write(const QString& stationId, const QString& token) {
    const auto outcome = perform(m_host, m_timeoutMs, [stationId, token](QObject* host) {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService), host);
        job->setKey(stationId);
        job->setTextData(token);
        return job;
    });
    return outcome && outcome->error == QKeychain::NoError;
}

void KeyringTokenVault::remove(const QString& stationId) {
    perform(m_host, m_timeoutMs, [stationId](QObject* host) {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService), host);
        job->setKey(stationId);
        return job;
    });
}

bool secretServiceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value()) {
        return true;
    }
    return bus.interface()->activatableServiceNames().value().contains(name);
}

std::unique_ptr<TokenVault> makeDefaultTokenVault(const QString& supportFolder) {
    if (secretServiceAvailable()) {
        return std::make_unique<KeyringTokenVault>();
    }
    return std::make_unique<FileTokenVault>(supportFolder);
}
