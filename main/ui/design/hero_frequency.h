// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "ui/design/frequency_rules.h"

class FloatingNote;
class QLineEdit;
class RadioEngine;

// The large frequency read-out of the listening screens: MHz "." kHz, the Hz digits smaller,
// then " MHz". Scrolling over a digit tunes the engine by that digit's place value; a click, the
// Return key or the edit-frequency notice (EditFrequencyNotice::post) turns it into a text field
// where a frequency can be typed with an optional unit. Return commits, Escape closes it
// unchanged; a typed frequency past what the receiver reaches tunes to the nearest end, with a
// note under the read-out that says so. The engine must outlive the widget.
class HeroFrequency : public QWidget {
    Q_OBJECT

public:
    explicit HeroFrequency(RadioEngine& radio, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }
    QLineEdit* field() const { return m_field; }
    // Opens the text field with the current frequency in MHz (does nothing while it is open).
    void beginEditing();
    // The note under the read-out after a typed frequency the engine could not tune to as it
    // stood (it says where it tuned instead); empty while none shows.
    QString noteText() const;

    // The read-out as laid out now (widget coordinates).
    HeroLayout readoutLayout() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kFieldMaxWidth = 330;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void commit();
    void endEditing();
    void placeField();

    RadioEngine& m_radio;
    QPointer<FloatingNote> m_note;
    bool m_editing = false;
    QLineEdit* m_field = nullptr;
    // One accumulator per place value, as each digit keeps its own scrolling remainder
    // (places run 0 .. 15 for read-outs up to 10^15 Hz).
    std::array<ScrollStepper, 16> m_steppers{};
};
