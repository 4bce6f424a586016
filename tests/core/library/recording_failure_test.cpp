// SPDX-License-Identifier: MIT
// What a person reads when a recording stops: the disk is said to be full only when it is.
#include "core/library/recording_failure.h"

#include <cerrno>

#include <gtest/gtest.h>

TEST(RecordingStoppedText, SaysWhyWhereAndWhatWasKept) {
    const QString folder = QStringLiteral("/home/ann/Music/Sondrelix Recordings");
    // The text depends on two inputs besides the folder: `error` is an errno value and picks the
    // reason and the advice, and `kept` picks whether the text points to Recordings or says that
    // nothing was recorded.
    struct Row {
        const char* name;
        int error;
        bool kept;
        const char* text;
    };
    // ENOSPC appears with both values of `kept`, so the two halves of the text are seen to vary
    // independently. The advice to free space belongs to ENOSPC and EDQUOT; the EFBIG text leaves
    // it out. ENOENT stands for an error without a sentence of its own: the system's words for it
    // go in brackets.
    const Row rows[] = {
        {"full_disk",            ENOSPC, true,
         "The disk holding /home/ann/Music/Sondrelix Recordings is full. What was recorded until "
         "then is in Recordings. Free some space there to record again."               },
        {"full_before_a_sample", ENOSPC, false,
         "The disk holding /home/ann/Music/Sondrelix Recordings is full. Nothing was recorded. "
         "Free some space there to record again."                                      },
        {"quota",                EDQUOT, true,
         "Your share of the disk holding /home/ann/Music/Sondrelix Recordings is used up. What was "
         "recorded until then is in Recordings. Free some space there to record again."},
        {"largest_file",         EFBIG,  true,
         "The recording reached the largest file the disk holding /home/ann/Music/Sondrelix "
         "Recordings can store. What was recorded until then is in Recordings."        },
        {"disk_fault",           EIO,    true,
         "The disk holding /home/ann/Music/Sondrelix Recordings reported an error while writing. "
         "What was recorded until then is in Recordings. Check the disk before recording there "
         "again."                                                                      },
        {"read_only",            EROFS,  false,
         "The disk holding /home/ann/Music/Sondrelix Recordings is read-only. Nothing was "
         "recorded."                                                                   },
        {"missing_folder",       ENOENT, false,
         "Sondrelix couldn't write in /home/ann/Music/Sondrelix Recordings (No such file or "
         "directory). Nothing was recorded."                                           },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The file name stays empty in each row, even where something was kept, so the text has to
        // name the folder and do without the file.
        EXPECT_EQ(recordingStoppedText(RecordingFailure{folder, QString(), row.error, row.kept}),
                  QString::fromUtf8(row.text));
    }
}
