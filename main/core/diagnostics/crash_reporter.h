// SPDX-License-Identifier: MIT
#pragma once

// The crash reporter. install() runs at start-up and leaves a record in "pending.txt" when the
// program dies of a fatal signal or an uncaught exception (see CrashHandler). At the next start
// checkForCrash() collects that record, scrubs the user's home, login, host and real name from
// it, saves it as "Sondrelix <yyyy-MM-dd HH.mm.ss>.txt" in the reports folder, and then either
// sends it once (when the user agreed, or chose to send automatically) or, in a build without a
// crash server, offers to show the folder. The crash server is a build setting
// (SONDRELIX_CRASH_ENDPOINT), empty by default: such a build never sends anything.
//
// Everything but the handlers runs on the main thread.

#include <functional>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include "core/diagnostics/crash_text.h"

class CrashPrompt;
class PreferenceStore;
class QNetworkAccessManager;
class SystemCrashLogs;

namespace CrashReporter {

inline constexpr std::string_view kAlwaysSendKey = "crashReportsAlwaysSend";
inline constexpr std::string_view kLastSeenKey = "crashReportsLastSeen";  // seconds since 2001
inline const QString kSchema = QStringLiteral("sondrelix.crash/1");
inline constexpr int kTimeoutMs = 60'000;
inline constexpr qsizetype kMaxSystemLogChars = 150'000;
inline constexpr qsizetype kMaxReportChars = 200'000;
inline constexpr qsizetype kMaxNoteChars = 2'000;

// The application folder + "Crash Reports"; created on every call (a failure is ignored).
QString folder();
QString pendingPath();

// "crashReportsAlwaysSend", false when missing or not a flag.
bool alwaysSend();
void setAlwaysSend(bool on);
bool alwaysSend(const PreferenceStore& store);
void setAlwaysSend(PreferenceStore& store, bool on);

// The build's CPU architecture ("x86_64").
QString arch();
// The kernel and the distribution, e.g. "Linux 6.1.0-18-amd64, Debian GNU/Linux 12 (bookworm)".
QString osVersion();
// "Sondrelix <version> (<arch>) on <osVersion>\n".
QString headerLine();

// The build's crash server, none when the build names none (or not an http(s) address).
std::optional<QUrl> buildEndpoint();

// Prepares and installs the handlers; once, at start-up, on the main thread.
void install();

// What the crash check works with; standard() gives the application's own.
struct Environment {
    PreferenceStore* store = nullptr;             // the shared store when null
    CrashPrompt* prompt = nullptr;                // answers at once, sends nothing, when null
    const SystemCrashLogs* systemLogs = nullptr;  // none when null
    QNetworkAccessManager* network = nullptr;     // one of the reporter's own when null
    std::optional<QUrl> endpoint;                 // where reports go; none: never sent
    ScrubIdentity identity;
    std::function<QDateTime()> clock;                       // the system clock when empty
    std::function<void(const QString& folder)> openFolder;  // the desktop's file manager when empty

    static Environment standard();
};

// Gathers the pending file (at most CrashHandler::kMaxPendingBytes of it) and the newest system
// crash log written since the last check, stores the check's time, deletes the pending file and
// returns the scrubbed report; none when there is nothing to report.
std::optional<QString> collect(const Environment& env);

struct CheckResult {
    std::optional<QString> savedPath;  // the saved report
    bool asked = false;
    bool sent = false;
};

// The check at start: nothing at all while SONDRELIX_DEBUG_SHOT is set; else collect, save, and
// send or ask as described above.
CheckResult checkForCrash(const Environment& env = Environment::standard());

// The upload's JSON: schema, appVersion, os, arch, note (first 2,000 characters) and report
// (first 200,000 characters); compact.
QByteArray reportBody(const QString& report, const QString& note);

// Posts one report and returns at once; the answer is never read and the report never sent
// again. Redirects are not followed and TLS errors are not ignored.
void send(const QString& report, const QString& note, const QUrl& endpoint,
          QNetworkAccessManager* network = nullptr);

// scrub(text, ScrubIdentity::current()).
QString scrub(const QString& text);

}  // namespace CrashReporter
