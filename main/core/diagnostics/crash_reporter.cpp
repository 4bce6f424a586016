// SPDX-License-Identifier: MIT
#include "core/diagnostics/crash_reporter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>

#include "core/common/atomic_file.h"
#include "core/common/http_address.h"
#include "core/common/json_coding.h"
#include "core/diagnostics/crash_handler.h"
#include "core/diagnostics/crash_prompt.h"
#include "core/diagnostics/system_crash_logs.h"
#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"

#ifndef SONDRELIX_CRASH_ENDPOINT
#define SONDRELIX_CRASH_ENDPOINT ""
#endif

namespace CrashReporter {

namespace {

PreferenceStore& storeOf(const Environment& env) {
    return env.store ? *env.store : PreferenceStore::shared();
}

QDateTime nowOf(const Environment& env) {
    return env.clock ? env.clock() : QDateTime::currentDateTime();
}

// The manager belongs to the application object and is destroyed with it. The QPointer then turns
// null instead of dangling, and a later call makes a new manager if there is an application again.
// Returns null when there is none.
QNetworkAccessManager* ownNetwork() {
    static QPointer<QNetworkAccessManager> network;
    if (!network && QCoreApplication::instance()) {
        network = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return network;
}

// A file that is missing, can't be opened or is empty counts as no crash. The cap may fall in the
// middle of a character, hence the prefix decoder.
std::optional<QString> readPending(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Capped: the handler stops adding at the cap, but the file is outside our control.
    const QByteArray bytes = file.read(CrashHandler::kMaxPendingBytes);
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    return fromUtf8Prefix(bytes);
}

}  // namespace

QString folder() {
    const QString path = AppPaths::support() + QStringLiteral("/Crash Reports");
    QDir().mkpath(path);
    return path;
}

// Going through folder() creates the directory before the handlers are installed; their open() can
// create the file but not the folder around it.
QString pendingPath() {
    return folder() + QStringLiteral("/pending.txt");
}

bool alwaysSend(const PreferenceStore& store) {
    return store.boolValue(kAlwaysSendKey).value_or(false);
}

void setAlwaysSend(PreferenceStore& store, bool on) {
    store.setBool(kAlwaysSendKey, on);
}

bool alwaysSend() {
    return alwaysSend(PreferenceStore::shared());
}

void setAlwaysSend(bool on) {
    setAlwaysSend(PreferenceStore::shared(), on);
}

QString arch() {
    return QSysInfo::buildCpuArchitecture();
}

QString osVersion() {
    QString kernel = QSysInfo::kernelType();
    // Indexing the first character is only valid when there is one. "linux" becomes "Linux".
    if (!kernel.isEmpty()) {
        kernel[0] = kernel[0].toUpper();
    }
    return kernel + QLatin1Char(' ') + QSysInfo::kernelVersion() + QStringLiteral(", ")
           + QSysInfo::prettyProductName();
}

// The newline at the end matters: the handler writes its "Signal" line directly after this text.
QString headerLine() {
    return QStringLiteral("Sondrelix ") + AppInfo::version() + QStringLiteral(" (") + arch()
           + QStringLiteral(") on ") + osVersion() + QLatin1Char('\n');
}

std::optional<QUrl> buildEndpoint() {
    return parseHttpAddress(QStringLiteral(SONDRELIX_CRASH_ENDPOINT));
}

// The texts are built here, while allocating and asking the system are still allowed, and stay
// fixed for the rest of the run.
void install() {
    CrashHandler::install(headerLine().toStdString(), pendingPath().toStdString());
}

Environment Environment::standard() {
    Environment env;
    env.endpoint = buildEndpoint();
    env.identity = ScrubIdentity::current();
    return env;
}

std::optional<QString> collect(const Environment& env) {
    PreferenceStore& store = storeOf(env);
    const QDateTime now = nowOf(env);
    std::optional<QDateTime> stored;
    if (const auto seconds = store.doubleValue(kLastSeenKey)) {
        stored = json_coding::dateFromReferenceSeconds(*seconds);
    }
    // With no stored time the search starts at the present moment, so logs from before the first
    // check are not reported.
    const QDateTime lastSeen = stored.value_or(now);
    // The date only has to move past a log that was found: with none newer than it, the next
    // check asks for the same logs either way. So a start with nothing to report writes nothing
    // (on a full disk it would otherwise fail to save the preferences at every start).
    const std::optional<SystemCrashLogs::Log> log =
        env.systemLogs ? env.systemLogs->newestAfter(lastSeen) : std::nullopt;
    if (!stored || log) {
        // Stores the time read before the search, so a log written after that reading is still
        // newer at the next check.
        store.setDouble(kLastSeenKey, json_coding::secondsSinceReferenceDate(now));
    }

    QStringList parts;
    const QString pending = pendingPath();
    if (const auto text = readPending(pending)) {
        parts.append(*text);
    }
    // Removed whether or not it could be read; otherwise the next start would report the same
    // crash again and new records would pile up behind it.
    QFile::remove(pending);

    if (log) {
        // The program's own record goes first because reportBody() keeps only the beginning. A
        // record of 30,000 characters and a full log of 150,000 fit together within its 200,000.
        parts.append(QStringLiteral("System crash report ") + log->fileName + QStringLiteral(":\n")
                     + firstCodePoints(log->text, kMaxSystemLogChars));
    }
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    // Two arguments select the global scrub() from crash_text.h, found through its argument types;
    // the one in this namespace takes only the text. It runs on the joined report, so the system
    // log and its file name are covered too.
    return scrub(parts.join(QStringLiteral("\n\n")), env.identity);
}

// Saves the report before any sending or asking, so the user has a copy whatever the answer is.
// The automatic path returns before the prompt; otherwise the prompt's answer decides.
CheckResult checkForCrash(const Environment& env) {
    CheckResult result;
    // Returns before collect(), so the pending file stays and the next ordinary start reports it.
    if (qEnvironmentVariableIsSet("SONDRELIX_DEBUG_SHOT")) {
        return result;
    }
    const std::optional<QString> report = collect(env);
    if (!report) {
        return result;
    }
    const QString dir = folder();
    const QString name = Recordings::uniqueFileName(
        dir, QStringLiteral("Sondrelix ") + Recordings::stamp(nowOf(env)),
        {QStringLiteral(".txt")});
    const QString path = dir + QLatin1Char('/') + name;
    // A failed save only leaves savedPath empty; the report is still sent or shown.
    if (writeFileAtomically(path, report->toUtf8())) {
        result.savedPath = path;
    }

    PreferenceStore& store = storeOf(env);
    const bool canSend = env.endpoint.has_value();
    // Automatic sending carries an empty note, since nobody was asked for one.
    if (canSend && alwaysSend(store)) {
        send(*report, QString(), *env.endpoint, env.network);
        // Means that the upload was handed over, not that it arrived: send() returns before any
        // answer.
        result.sent = true;
        return result;
    }

    HeadlessCrashPrompt headless;
    CrashPrompt& prompt = env.prompt ? *env.prompt : headless;
    const CrashPrompt::Answer answer = prompt.ask(*report, canSend);
    result.asked = true;
    // The tick is stored whichever button was chosen. With "Don't Send" this report stays here and
    // later ones go automatically.
    if (canSend && answer.alwaysSend) {
        setAlwaysSend(store, true);
    }
    // canSend is tested again because it guards the dereference of the endpoint, even if a prompt
    // returns "send" without having offered it.
    if (canSend && answer.choice == CrashPrompt::Choice::send) {
        send(*report, answer.note, *env.endpoint, env.network);
        result.sent = true;
    } else if (answer.choice == CrashPrompt::Choice::showFolder) {
        if (env.openFolder) {
            env.openFolder(dir);
        } else {
            QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
        }
    }
    return result;
}

// The limits count code points, not bytes, so the body can be larger than the sum of the limits in
// bytes: UTF-8 takes up to four per character, and JSON escapes add more.
QByteArray reportBody(const QString& report, const QString& note) {
    json_coding::Json body = json_coding::Json::object();
    body["schema"] = json_coding::string(kSchema);
    body["appVersion"] = json_coding::string(AppInfo::version());
    body["os"] = json_coding::string(osVersion());
    body["arch"] = json_coding::string(arch());
    body["note"] = json_coding::string(firstCodePoints(note, kMaxNoteChars));
    body["report"] = json_coding::string(firstCodePoints(report, kMaxReportChars));
    return json_coding::dumpCompact(body);
}

void send(const QString& report, const QString& note, const QUrl& endpoint,
          QNetworkAccessManager* network) {
    // A manager passed in stays the caller's and must live until the upload ends, as destroying it
    // destroys the reply.
    QNetworkAccessManager* manager = network ? network : ownNetwork();
    if (!manager) {
        return;  // no application object, so no event loop to send with
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // In milliseconds, so 60 seconds. A stalled transfer is aborted, which also emits finished()
    // and so reaches the clean-up below.
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = manager->post(request, reportBody(report, note));
    // finished() comes after failures as well as successes, so the reply is released either way.
    // It is deleted later, not at once, because it is still emitting the signal.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

QString scrub(const QString& text) {
    return ::scrub(text, ScrubIdentity::current());
}

}  // namespace CrashReporter
