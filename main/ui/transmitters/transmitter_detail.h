// SPDX-License-Identifier: MIT
#pragma once

// Everything learned about one transmitter: its editable name, channel and Listen button, six
// stat tiles, its week of activity, the other radios on its channel and when it was first and
// last heard, with a button to forget it. Built afresh for each transmitter shown; changes go out
// as signals.

#include <optional>
#include <vector>

#include <QTimeZone>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "core/scanner/transmitter.h"

class ChannelFingerprint;
class QGridLayout;
class QLineEdit;
class QMessageBox;
class QAbstractButton;
class WeekHeatmap;

class TransmitterDetail : public QWidget {
    Q_OBJECT

public:
    TransmitterDetail(const Transmitter& t, std::vector<Transmitter> siblings, WallClock clock,
                      QTimeZone zone, QWidget* parent = nullptr);

    QUuid transmitterId() const { return m_id; }
    // Whether the pane, built now, would look the same for this transmitter and these siblings.
    bool shows(const Transmitter& t, const std::vector<Transmitter>& siblings) const;
    // The user is in the middle of something here: typing a name (focused, or typed and not yet
    // stored with Return) or answering the forget question.
    bool isBusy() const;
    QLineEdit* nameField() const { return m_name; }
    // The name as the field shows it now: whole, or without the focus cut at its end.
    QString shownName() const;
    QAbstractButton* forgetButton() const { return m_forget; }
    QMessageBox* confirmation() const { return m_confirm; }
    ChannelFingerprint* fingerprint() const { return m_fingerprint; }
    QWidget* tileGrid() const { return m_tiles; }

Q_SIGNALS:
    void listenRequested();
    void renameRequested(const QString& name);
    void forgetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askToForget();
    void placeTiles();

    QUuid m_id;
    Transmitter m_shown;
    std::vector<Transmitter> m_siblings;
    WallClock m_clock;
    QString m_ago;
    bool m_dark = false;
    QString m_stored;
    QString m_title;
    QLineEdit* m_name;
    QWidget* m_tiles;
    QGridLayout* m_tileLayout;
    std::vector<QWidget*> m_tileWidgets;
    int m_columns = 0;
    ChannelFingerprint* m_fingerprint = nullptr;
    QAbstractButton* m_forget;
    QMessageBox* m_confirm = nullptr;
};
