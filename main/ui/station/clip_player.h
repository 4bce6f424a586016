// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QUrl>

// What plays a clip: one source at a time, from its start; `ended` runs when it has played to its
// end. Tests give a silent stand-in; the application plays through Qt Multimedia.
class ClipPlayback {
public:
    virtual ~ClipPlayback() = default;
    virtual void play(const QUrl& url, std::function<void()> ended) = 0;
    // Stops and lets go of the source; `ended` is not called afterwards.
    virtual void stop() = 0;
};

// Qt Multimedia: a new QMediaPlayer with its QAudioOutput for every clip, dropped on stop.
std::unique_ptr<ClipPlayback> makeMediaClipPlayback();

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
    int m_generation = 0;  // which start an end report belongs to
};
