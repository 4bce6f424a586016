// SPDX-License-Identifier: MIT
#include "ui/shell/menu_rules.h"

#include "core/common/formatters.h"

namespace MenuText {

// Words the menu entries and bookmark notes from values passed in, keeping no state, so MainMenu
// can ask again after any change. A toggle's title names what a click will do, not what is
// happening now.
QString listenItem(Activity activity) {
    return activity == Activity::listening ? QStringLiteral("Stop Listening")
                                           : QStringLiteral("Listen");
}

QString scanItem(Activity activity) {
    return activity == Activity::scanning ? QStringLiteral("Pause Scan")
                                          : QStringLiteral("Start Scan");
}

QString recordItem(bool recordingAudio) {
    return recordingAudio ? QStringLiteral("Stop Recording") : QStringLiteral("Record");
}

QString bookmarkName(double frequencyHz) {
    return formatMHz(frequencyHz);
}

QString alreadyBookmarked(double frequencyHz) {
    // Reuses bookmarkName so the note shows the frequency just as a new bookmark would.
    return bookmarkName(frequencyHz) + QStringLiteral(" is already bookmarked");
}

}  // namespace MenuText
