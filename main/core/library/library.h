// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include "core/common/save_retry.h"
#include "core/library/recording.h"
#include "core/library/recording_ports.h"

class LibraryWriter;
class MainThreadMailbox;

// The store of every recording, newest first, kept in library.json. Lives on the main thread.
//
// Nothing here waits on a disk: saving snapshots the list and hands it to a writer thread (the
// newest snapshot wins, and the destructor writes the last one), thumbnails are drawn on
// background threads, and whether each entry's file is still there is checked on a thread of its
// own, so a dead network mount cannot freeze the window. An entry whose file is missing stays in
// the list and in the file with its notes, star and transcript, flagged in missing() until the file
// comes back. A library.json that cannot be read in full keeps every whole entry; the file itself
// is set aside as it is (and reported to StoreProblems::shared()), and the entries read are
// written back at once; one that cannot be opened at all is set aside the same way. A failed
// save is reported there too. Deleting moves the program's own files to the Trash; files of other
// programs are never touched. Recordings that a crash left in the recordings folder without an
// entry are found on a thread of their own and added (see RecordingRecovery); the application's
// library looks once, when it is made. When library.json could not be read in full, what that
// finds is noted as listed again rather than as recovered from a crash.
class Library : public QObject, public RecordingLibrary {
    Q_OBJECT

public:
    // $XDG_DATA_HOME/Sondrelix/library.json; looks for recordings left by a crash at once.
    explicit Library(QObject* parent = nullptr);
    // `drawThumbnails` false leaves thumbnails alone (tests of the store alone). Looks for no
    // left-over recordings until asked to.
    Library(const QString& path, bool drawThumbnails, QObject* parent = nullptr);
    // Writes the last snapshot before it returns; thumbnails and checks still running finish on
    // their own and report to no one.
    ~Library() override;

    // ---- published ----
    const std::vector<Recording>& items() const { return m_items; }
    std::optional<QUuid> selection() const { return m_selection; }
    void setSelection(std::optional<QUuid> id);
    // Entries whose file was not found by the last check; never stored.
    const QSet<QUuid>& missing() const { return m_missing; }
    bool isMissing(const QUuid& id) const { return m_missing.contains(id); }
    std::int64_t totalBytes() const;

    // ---- operations ----
    void add(const Recording& recording) override;
    bool addDurably(const Recording& recording) override;
    // Replaces the first entry with the same id as a whole and saves; an unknown id changes and
    // writes nothing.
    void update(const Recording& recording);
    // Removes the thumbnail, moves the program's own files (the file and its .json and
    // .sigmf-meta companions) to the Trash, removes every entry with that id, clears the
    // selection when it pointed there, and saves.
    void remove(const Recording& recording);
    std::vector<Recording> recordingItems() const override { return m_items; }
    // Checks again, off the main thread, which files are missing (the library screen calls it
    // when it is shown). A check already running is followed by one more.
    void checkFiles();
    // Looks, off the main thread, for recordings the recorders left in `folder` (the recordings
    // folder when empty) without an entry, and adds each with the length of the data actually
    // in its file and a note that it was recovered (RecordingRecovery says which files count).
    // Files changed since this library was made belong to this run and are left alone. The
    // temporary files of metadata and thumbnail writes that a kill cut off go too.
    // recoveryFinished() follows, also when nothing was found.
    void recoverRecordings(const QString& folder = QString());

    // Blocks until every change so far is on disk (tests, and a quit that must save).
    void flush();
    // Where a library.json that could not be read in full was moved to; empty when none was.
    QString setAsidePath() const { return m_setAsidePath; }
    QString path() const { return m_path; }

Q_SIGNALS:
    void itemsChanged();
    void selectionChanged();
    void missingChanged();
    // A thumbnail task for this entry ended (with or without a new picture).
    void thumbnailChanged(const QUuid& id);
    // A recoverRecordings() pass ended, having added `added` entries.
    void recoveryFinished(int added);

private:
    void load();
    // Moves the file that could not be read out of the way and reports it; false when it could
    // not be moved.
    bool setAsideUnreadable();
    void save();
    void drawThumbnail(const Recording& recording);
    void startCheck();
    void applyCheck(const QSet<QUuid>& checked, const QSet<QUuid>& missing);
    void applyRecovery(std::vector<Recording> recovered);

    QString m_path;
    bool m_drawThumbnails = true;
    QDateTime m_opened;  // files changed from here on are this run's
    std::vector<Recording> m_items;
    std::optional<QUuid> m_selection;
    QSet<QUuid> m_missing;
    bool m_unreadable = false;   // the file on disk did not decode and has not been set aside
    QString m_unreadError;       // why it could not be opened; empty when it did not decode
    qsizetype m_keptAtLoad = 0;  // of a file read in part: the records it held whole
    qsizetype m_lostAtLoad = 0;  // and those the damage cost
    bool m_readInPart = false;   // library.json could not be read in full at this start
    QString m_setAsidePath;
    bool m_checkRunning = false;
    bool m_checkAgain = false;
    std::unique_ptr<LibraryWriter> m_writer;
    std::shared_ptr<MainThreadMailbox> m_mailbox;
    SaveRetry::Registration m_retry;
};
