// SPDX-License-Identifier: MIT
// sx-activity-fixture OUT [--weeks N] [--seed S] [--channels N --dense]
// Writes an activity log to OUT: a simulated scan of N weeks fed to the activity log, or with
// --dense a heavy log of N channels written directly.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "activity_fixture.h"
#include "core/common/atomic_file.h"

namespace {

// Returns 2, so a bad command line can be told from a failed write, which exits with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: sx-activity-fixture OUT [--weeks N] [--seed S] [--channels N --dense]\n");
    return 2;
}

// Accepts the text only if strtol stops at its end and the value lies in lo..hi, so 12x is
// refused. A number too large for long comes back clamped to the limit of long and still falls
// outside the ranges used here. On failure *out keeps its earlier value.
bool readInt(const char* text, int lo, int hi, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < lo || v > hi) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString out;
    int weeks = 1, seed = 1, channels = 0;
    bool dense = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dense") {
            dense = true;
        } else if (a == "--weeks" && i + 1 < argc) {
            // An option in last place fails the i + 1 < argc test and drops to the final branch,
            // so ++i never steps past the arguments.
            if (!readInt(argv[++i], 1, 520, &weeks)) {
                return usage();
            }
        } else if (a == "--seed" && i + 1 < argc) {
            if (!readInt(argv[++i], 0, 1'000'000'000, &seed)) {
                return usage();
            }
        } else if (a == "--channels" && i + 1 < argc) {
            if (!readInt(argv[++i], 1, 100'000, &channels)) {
                return usage();
            }
        } else if (!a.empty() && a[0] != '-' && out.isEmpty()) {
            out = QString::fromLocal8Bit(argv[i]);
        } else {
            return usage();
        }
    }
    // --dense and --channels are valid only together: --channels 50 alone compares false with
    // true, --dense alone true with false, and both end in the usage text.
    if (out.isEmpty() || dense != (channels > 0)) {
        return usage();
    }
    if (dense) {
        // With the end seven days after start(), the busiest channel's week begins at start().
        const auto stored = activityfixture::denseActivity(
            channels, 2000, addSeconds(activityfixture::start(), 7 * 86400), std::uint32_t(seed));
        const auto bytes = encodeActivity(stored);
        QString error;
        if (!bytes || !writeFileAtomically(out, *bytes, &error)) {
            std::fprintf(stderr, "sx-activity-fixture: cannot write %s: %s\n", qPrintable(out),
                         qPrintable(error));
            return 1;
        }
        return 0;
    }
    // The log is fed in a fresh folder and only its finished file replaces OUT.
    QTemporaryDir dir;
    const QString scratch = dir.filePath(QStringLiteral("activity.json"));
    activityfixture::Options options;
    options.weeks = weeks;
    options.seed = std::uint32_t(seed);
    const auto log = activityfixture::feedActivityFixture(scratch, options);
    QFile file(scratch);
    QString error;
    // Unsaved changes here mean the closing save did not succeed, so OUT is left as it was. Only
    // writeFileAtomically fills error; after the other failures the message ends at the colon.
    if (!dir.isValid() || log->log->hasUnsavedChanges() || !file.open(QIODevice::ReadOnly)
        || !writeFileAtomically(out, file.readAll(), &error)) {
        std::fprintf(stderr, "sx-activity-fixture: cannot write %s: %s\n", qPrintable(out),
                     qPrintable(error));
        return 1;
    }
    return 0;
}
