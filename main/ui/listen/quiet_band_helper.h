// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QWidget>

class QHBoxLayout;
class RadioEngine;
class ThemedLabel;

// The tip over the spectrum on bands where silence is normal: the channels the last scan found
// on this band, or a scan of it and a jump to FM radio. Rebuilt when the scan results or the band
// change.
class QuietBandHelper : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    explicit QuietBandHelper(RadioEngine& radio, QWidget* parent = nullptr, Clock now = {});
    ThemedLabel* titleLabel() const { return m_title; }
    QList<QWidget*> buttons() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    RadioEngine& m_radio;
    Clock m_now;
    ThemedLabel* m_title;
    ThemedLabel* m_text;
    QWidget* m_buttons = nullptr;
    QHBoxLayout* m_row;
    QString m_presetID;
};
