// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QWidget>

class ActivityLog;
class QHBoxLayout;
class RadioEngine;
class ThemedLabel;

// The tip over the spectrum on bands where silence is normal: the channels of this band that the
// scanner holds or the activity log heard in the last week, or a scan of it and a jump to FM
// radio. Rebuilt when the scan results, the log's channels or the band change.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    RadioEngine& m_radio;
    ActivityLog* m_log;
    Clock m_now;
    ThemedLabel* m_title;
    ThemedLabel* m_text;
    QWidget* m_buttons = nullptr;
    QHBoxLayout* m_row;
    QString m_presetID;
    bool m_compact = false;
};
