// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QWidget>

class ActivityLog;
class QuietBandLayout;
class RadioEngine;
class SymbolView;
class ThemedLabel;

// The tip over the spectrum on bands where silence is normal: the channels of this band that the
// scanner holds or the activity log heard in the last week, or a scan of it and a jump to FM
// radio. Rebuilt when the scan results, the log's channels or the band change. The buttons sit
// beside the words where the words keep their room there, else on a row of their own under them
// (QuietBandLayout): the tip is whole at every width.
class QuietBandHelper : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // `log` may be null (a build without the activity log): the scanner's table alone counts.
    QuietBandHelper(RadioEngine& radio, ActivityLog* log, QWidget* parent = nullptr,
                    Clock now = {});
    ThemedLabel* titleLabel() const { return m_title; }
    ThemedLabel* textLabel() const { return m_text; }
    // The short form, for a window too low for the whole tip: the title (the tip itself) and
    // the buttons with less padding, the sentence under the title moved to the tooltip.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    QList<QWidget*> buttons() const;

Q_SIGNALS:
    // The title, the sentence or the buttons were made again, so the height may differ.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    bool wordsFit(int width) const;

    RadioEngine& m_radio;
    ActivityLog* m_log;
    Clock m_now;
    QuietBandLayout* m_strip;
    SymbolView* m_bulb;
    QWidget* m_words;
    ThemedLabel* m_title;
    ThemedLabel* m_text;
    QWidget* m_buttons = nullptr;
    QString m_presetID;
    bool m_compact = false;
};
