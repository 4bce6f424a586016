// SPDX-License-Identifier: MIT
#include "ui/design/edit_frequency_notice.h"

// Creates the shared notice on the first call, then returns that same object.
EditFrequencyNotice& EditFrequencyNotice::instance() {
    static EditFrequencyNotice notice;
    return notice;
}
