// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <QWidget>

#include "core/station/station_clips.h"

class QLabel;
class QToolButton;
class ElidedLabel;
class ThemedLabel;

// One recording on a station: play/stop, frequency, band and length, when it was made, the
// transcript (selectable) and a button to listen to the channel live. With keyboard focus,
// Space plays or stops it.
class ClipRow : public QWidget {
    Q_OBJECT

public:
    struct Model {
        StationClips::Clip clip;
        QUrl url;
        bool playing = false;
    };
    explicit ClipRow(const Model& model, QWidget* parent = nullptr);
    void setModel(const Model& model);
    const Model& model() const { return m_model; }
    QToolButton* playButton() const { return m_play; }
    QToolButton* listenButton() const { return m_listen; }
    QString transcript() const;

Q_SIGNALS:
    void playToggled(const QUrl& url);
    void listenRequested(double freq, const QString& mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Model m_model;
    QToolButton* m_play;
    ThemedLabel* m_freq;
    ElidedLabel* m_detail;
    ThemedLabel* m_date;
    QLabel* m_text;
    ThemedLabel* m_placeholder;
    QToolButton* m_listen;
};
