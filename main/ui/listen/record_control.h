// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/design/popover.h"

class QPushButton;
class QToolButton;
class RadioEngine;
class RecordingDot;

// The dock's record button (a dot and the clip count while recording) and the chevron that
// opens the recording options above it.
class RecordControl : public QWidget {
    Q_OBJECT

public:
    explicit RecordControl(RadioEngine& radio, QWidget* parent = nullptr);
    QPushButton* recordButton() const { return m_record; }
    QToolButton* optionsButton() const { return m_options; }
    Popover* popover() const { return m_popover; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void toggleOptions();

    RadioEngine& m_radio;
    QPushButton* m_record;
    RecordingDot* m_dot;
    QToolButton* m_options;
    QPointer<Popover> m_popover;
};
