// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class ActivityLog;
class QLabel;
class QVBoxLayout;
class RadioEngine;

// Laid over the idle spectrum card: an invitation to press Listen and one-click chips for the
// FM stations and busy channels the activity log has learned. Rebuilt when the log or the
// frequency changes.
class QuickStart : public QWidget {
    Q_OBJECT

public:
    QuickStart(RadioEngine& radio, ActivityLog* log, QWidget* parent = nullptr);
    QLabel* textLabel() const { return m_text; }

private:
    void rebuild();
    void setText();
    QWidget* row(const QString& title, const QList<QWidget*>& chips);

    RadioEngine& m_radio;
    ActivityLog* m_log;
    QLabel* m_text;
    QVBoxLayout* m_layout;
    QWidget* m_rows = nullptr;
};
