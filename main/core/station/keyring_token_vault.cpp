// SPDX-License-Identifier: MIT
#include "core/station/keyring_token_vault.h"

#include <condition_variable>
#include <mutex>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QThread>
#include <qt6keychain/keychain.h>

#include "core/station/file_token_vault.h"

namespace {

// Stores tokens in the desktop keyring by turning asynchronous QtKeychain jobs into blocking
// calls. A vault method passes perform() a job factory, which is queued to the shared keyring
// thread; run() starts the job there, and its finished signal stores an Outcome and wakes the
// caller. Caller and job share the Answer and the vault's Waits through shared pointers, so either
// side may finish first. The lock in Waits guards both the answers and the stop flag.
struct Outcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;
};

// One job's answer, handed from the keyring thread to the waiting caller.
struct Answer {
    // Empty until the job has finished; read and written under Waits::lock.
    std::optional<Outcome> outcome;
};

}  // namespace

// One per vault, shared by all its calls. Once stopped is set, nothing here clears it, so later
// calls fail at once.
struct KeyringTokenVault::Waits {
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
};

namespace {

// The process's keyring thread and the object its jobs are made under; started on first use
// and kept until the process ends.
QObject* keyringHost() {
    static QObject* host = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("Keyring"));
        auto* object = new QObject;
        // Queued calls to this object, and jobs made under it, then run on the keyring thread. It
        // must have no parent for the move to work.
        object->moveToThread(thread);
        thread->start();
        return object;
    }();
    return host;
}

// Starts `job` (made and run on the keyring thread) and hands its outcome to `answer`.
void run(QKeychain::Job* job, std::shared_ptr<KeyringTokenVault::Waits> waits,
         std::shared_ptr<Answer> answer) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // never the clear-text settings file
    QObject::connect(job, &QKeychain::Job::finished, job, [waits, answer](QKeychain::Job* done) {
        Outcome outcome{done->error(), done->errorString(), {}};
        // Only a read job has text to bring back; for a write or delete the error alone counts.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            outcome.text = read->textData();
        }
        {
            std::lock_guard lock(waits->lock);
            answer->outcome = std::move(outcome);
        }
        // Wakes every caller waiting on this vault; each checks its own answer and goes back to
        // sleep if it is still empty.
        waits->wake.notify_all();
    });
    job->start();
}

// Blocks the calling thread until the job answers, the time runs out or stopWaiting() is called;
// the last two give nullopt unless an answer is already there. Giving up does not cancel the job:
// it may still finish later and fill an Answer nobody reads. Must not be called on the keyring
// thread, which would then wait for itself.
template <typename MakeJob>
std::optional<Outcome> perform(QObject* host, int timeoutMs,
                               const std::shared_ptr<KeyringTokenVault::Waits>& waits,
                               MakeJob makeJob) {
    {
        std::lock_guard lock(waits->lock);
        if (waits->stopped) {
            return std::nullopt;
        }
    }
    auto answer = std::make_shared<Answer>();
    // makeJob is copied into the queued call, so it must capture by value: the caller may have
    // returned before it runs.
    QMetaObject::invokeMethod(
        host, [host, waits, answer, makeJob] { run(makeJob(host), waits, answer); },
        Qt::QueuedConnection);
    std::unique_lock lock(waits->lock);
    // The predicate is tested before sleeping too, so an answer that came before the wait is not
    // missed.
    waits->wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return answer->outcome.has_value() || waits->stopped; });
    return answer->outcome;
}

}  // namespace

KeyringTokenVault::KeyringTokenVault(int timeoutMs)
    : m_host(keyringHost()), m_timeoutMs(timeoutMs), m_waits(std::make_shared<Waits>()) {}

std::optional<QString> KeyringTokenVault::read(const QString& stationId) {
    const auto outcome = perform(m_host, m_timeoutMs, m_waits, [stationId](QObject* host) {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kService), host);
        job->setKey(stationId);
        return job;
    });
    // No answer, a missing item, a locked keyring and any other error all look alike here.
    if (!outcome || outcome->error != QKeychain::NoError) {
        return std::nullopt;
    }
    return outcome->text;
}

bool KeyringTokenVault::write(const QString& stationId, const QString& token) {
    const auto outcome = perform(m_host, m_timeoutMs, m_waits, [stationId, token](QObject* host) {
        auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService), host);
        job->setKey(stationId);
        job->setTextData(token);
        return job;
    });
    // Without an outcome there is no error text from the keyring, so one is supplied.
    if (!outcome) {
        m_lastError = QStringLiteral("the keyring did not answer");
        return false;
    }
    m_lastError = outcome->error == QKeychain::NoError ? QString() : outcome->errorText;
    return outcome->error == QKeychain::NoError;
}

void KeyringTokenVault::remove(const QString& stationId) {
    // The outcome is dropped: a failed delete is not reported, and m_lastError keeps its value.
    perform(m_host, m_timeoutMs, m_waits, [stationId](QObject* host) {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kService), host);
        job->setKey(stationId);
        return job;
    });
}

// Asks the Secret Service directly on the calling thread, waiting up to 5 seconds. Any failure
// counts as not locked.
bool KeyringTokenVault::holdsLocked(const QString& stationId) {
    // QtKeychain's items carry the account as "user" and the service as "server". A search
    // lists locked items apart from unlocked ones and never prompts.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // Qt D-Bus must know the map type before it can marshal it; the static does this once per
    // process.
    [[maybe_unused]] static const QMetaType registered =
        qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> attributes{
        {QStringLiteral("user"),   stationId                    },
        {QStringLiteral("server"), QString::fromLatin1(kService)},
    };
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = bus.call(search, QDBus::Block, 5'000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        return false;
    }
    // SearchItems answers with two lists of paths, the unlocked items first and the locked ones
    // second.
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}

// The flag is set under the lock so that a caller between its check and its sleep can't miss the
// wake-up.
void KeyringTokenVault::stopWaiting() {
    {
        std::lock_guard lock(m_waits->lock);
        m_waits->stopped = true;
    }
    m_waits->wake.notify_all();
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
    // A service that is not running still counts if the bus can start it on demand.
    return bus.interface()->activatableServiceNames().value().contains(name);
}

// The choice is made once, here; a keyring that fails later does not fall back to the file.
std::unique_ptr<TokenVault> makeDefaultTokenVault(const QString& supportFolder) {
    if (secretServiceAvailable()) {
        return std::make_unique<KeyringTokenVault>();
    }
    return std::make_unique<FileTokenVault>(supportFolder);
}
