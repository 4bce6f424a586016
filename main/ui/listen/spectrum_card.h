// SPDX-License-Identifier: MIT
#pragma once

#include "ui/design/card.h"

class ActivityLog;
class RadioEngine;
class SpectrumView;
class ViewWidthButton;
class WaterfallView;

// The Listen screen's plot card: the spectrum over the waterfall (0.4 and 0.6 of the height
// with a 1 pt rule between), always dark, and a notice over them while there is nothing live to
// show: the quick start, "Plug in your receiver", or the tuner's gap.
class SpectrumCard : public Card {
    Q_OBJECT

public:
    enum class Notice { none, outOfReach, quickStart, plugIn };

    SpectrumCard(RadioEngine& radio, ActivityLog* log, QWidget* parent = nullptr);
    SpectrumView* spectrum() const { return m_spectrum; }
    WaterfallView* waterfall() const { return m_waterfall; }
    QWidget* picture() const { return m_picture; }
    Notice notice() const { return m_notice; }
    // The view width in the spectrum's corner, for when the dock has no room for its picker.
    void setViewWidthInCorner(bool shown);
    ViewWidthButton* viewWidthButton() const { return m_viewWidth; }
    QWidget* noticeWidget() const { return m_noticeWidget; }
    static Notice noticeFor(const RadioEngine& radio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshNotice();
    void place();

    RadioEngine& m_radio;
    ActivityLog* m_log;
    QWidget* m_picture;
    SpectrumView* m_spectrum;
    QWidget* m_rule;
    WaterfallView* m_waterfall;
    ViewWidthButton* m_viewWidth;
    Notice m_notice = Notice::none;
    QWidget* m_noticeWidget = nullptr;
};
