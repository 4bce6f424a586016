// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QUrl>

#include "core/platform/audio_backend.h"

// What plays a clip: one source at a time, from its start. `ended` runs when it has played to its
// end; `failed` when it cannot play or stops playing on its own (no sound output, the output went
// away, the file cannot be fetched or read), with a reason fit for the user. At most one of the
// two runs per play, on the owner's thread, possibly before play() returns. Tests give a silent
// stand-in.
class ClipPlayback {
public:
    virtual ~ClipPlayback() = default;
    virtual void play(const QUrl& url, std::function<void()> ended,
                      std::function<void(const QString&)> failed) = 0;
    // Stops and lets go of the source; neither callback is called afterwards.
    virtual void stop() = 0;
};

// The application's playback: FFmpeg fetches and decodes the clip on a thread of its own into
// the sound output of its own (null: the default device). Qt's media player was not used: it
// crashed when there was no output device or the sound server had gone away, and froze the
// program when stopped after the server went away during playback.
std::unique_ptr<ClipPlayback> makeMediaClipPlayback(std::unique_ptr<AudioBackend> backend = {});

// Plays one of a station's recordings at a time. The owner watches `changed` to redraw the
// rows; `url` stays on the last started clip after it stops.
class ClipPlayer : public QObject {
    Q_OBJECT

public:
    explicit ClipPlayer(std::unique_ptr<ClipPlayback> playback = makeMediaClipPlayback(),
                        QObject* parent = nullptr);
    ~ClipPlayer() override;

    const QUrl& url() const { return m_url; }
    bool playing() const { return m_playing; }
    bool isPlaying(const QUrl& url) const { return m_playing && m_url == url; }
    // Why the last clip started could not play, or stopped before its end; empty once another
    // starts.
    const QString& problem() const { return m_problem; }
    // Stops `url` when it is the one playing; otherwise stops whatever plays and starts `url` from
    // its beginning.
    void toggle(const QUrl& url);
    void stop();

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<ClipPlayback> m_playback;
    QUrl m_url;
    bool m_playing = false;
    QString m_problem;
    int m_generation = 0;  // which start an end or failure report belongs to
};
