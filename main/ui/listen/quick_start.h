// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class ActivityLog;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RadioEngine;
class StartChip;

// Laid over the idle spectrum card: an invitation to press Listen and one-click chips for the
// FM stations and busy channels the activity log has learned. Rebuilt when the log or the
// frequency changes.
class QuickStart : public QWidget {
    Q_OBJECT

public:
    QuickStart(RadioEngine& radio, ActivityLog* log, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }
    // How much the panel leaves out to fit its card: 0 nothing, 1 the symbol and most of the
    // padding, 2 also the sentence.
    int form() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // In a card too low for the whole panel (the smallest window, with a banner over the
    // screen), the antenna symbol and most of the padding give way to the chips, then the
    // sentence under the headline; lower still, the chips scroll.
    void fitHeight();
    // The panel's height in a form at its present width, and its rows' at a width.
    int heightIn(size_t form) const;
    int rowsHeight(int width, int spacing) const;
    void rebuild();
    void setText();
    QWidget* row(const QString& title, const QList<StartChip*>& chips);

    RadioEngine& m_radio;
    ActivityLog* m_log;
    QLabel* m_headline;
    QLabel* m_text;
    QWidget* m_symbol;
    int m_form = 0;
    QVBoxLayout* m_layout;
    QScrollArea* m_scroll;
    QWidget* m_rows = nullptr;
};
