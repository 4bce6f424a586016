// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// The process-wide "sondrelix.editFrequency" notice: the Listen screen posts it when the user
// asks to type a frequency, and every HeroFrequency showing its read-out opens its text field.
// Main thread only.
class EditFrequencyNotice : public QObject {
    Q_OBJECT

public:
    static EditFrequencyNotice& instance();
    static void post() { Q_EMIT instance().posted(); }

Q_SIGNALS:
    void posted();

private:
    EditFrequencyNotice() = default;
};
