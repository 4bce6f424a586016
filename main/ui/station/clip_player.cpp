// SPDX-License-Identifier: MIT
#include "ui/station/clip_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

namespace {

class MediaClipPlayback : public ClipPlayback {
public:
    ~MediaClipPlayback() override { stop(); }

    void play(const QUrl& url, std::function<void()> ended) override {
        stop();
        m_player = new QMediaPlayer;
        m_output = new QAudioOutput(m_player);
        m_player->setAudioOutput(m_output);
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player,
                         [ended = std::move(ended)](QMediaPlayer::MediaStatus status) {
                             if (status == QMediaPlayer::EndOfMedia && ended) {
                                 ended();
                             }
                         });
        m_player->setSource(url);
        m_player->play();
    }

    void stop() override {
        if (m_player) {
            m_player->disconnect();
            m_player->stop();
            m_player->deleteLater();
            m_player = nullptr;
            m_output = nullptr;
        }
    }

private:
    QPointer<QMediaPlayer> m_player;
    QAudioOutput* m_output = nullptr;
};

}  // namespace

std::unique_ptr<ClipPlayback> makeMediaClipPlayback() {
    return std::make_unique<MediaClipPlayback>();
}

ClipPlayer::ClipPlayer(std::unique_ptr<ClipPlayback> playback, QObject* parent)
    : QObject(parent), m_playback(std::move(playback)) {}

ClipPlayer::~ClipPlayer() {
    if (m_playback) {
        m_playback->stop();
    }
}

void ClipPlayer::toggle(const QUrl& url) {
    if (m_url == url && m_playing) {
        stop();
        return;
    }
    stop();
    m_url = url;
    m_playing = true;
    const int generation = ++m_generation;
    QPointer<ClipPlayer> self(this);
    m_playback->play(url, [self, generation] {
        if (self && self->m_generation == generation && self->m_playing) {
            self->m_playing = false;
            Q_EMIT self->changed();
        }
    });
    Q_EMIT changed();
}

void ClipPlayer::stop() {
    ++m_generation;
    m_playback->stop();
    if (m_playing) {
        m_playing = false;
        Q_EMIT changed();
    }
}
