// SPDX-License-Identifier: MIT
#include "ui/settings/crash_dialog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/design/labels.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

// Builds the dialog in one of two forms and turns the button pressed into an answer. With canSend
// it gets the note field, the checkbox and the two sending buttons; without it, the folder and
// close buttons. Widgets of the form not built stay null, so their accessors can return null. The
// buttons all end in finishWith(), which records the choice and closes the dialog; the caller then
// reads answer().
CrashDialog::CrashDialog(const QString& report, bool canSend, QWidget* parent) : QDialog(parent) {
    using namespace CrashPromptText;
    setWindowTitle(kTitle);
    auto* v = new QVBoxLayout(this);
    const int pad = static_cast<int>(Space::l);
    v->setContentsMargins(pad, pad, pad, pad);
    v->setSpacing(static_cast<int>(Space::s));
    // Ties the dialog to the size its layout asks for, so the user cannot resize it and the fixed
    // widths below decide how wide it is.
    v->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new ThemedLabel(kTitle, TypeScale::headline(), TextRole::Primary, this);
    v->addWidget(title);
    auto* informative = new ThemedLabel(canSend ? kInformative : kInformativeSaved,
                                        TypeScale::callout(), TextRole::Dim, this);
    informative->setWordWrap(true);
    informative->setFixedWidth(kAccessoryWidth);
    v->addWidget(informative);

    // The accessory: the note (only when a report can be sent), 8 below it the report.
    auto* accessory = new QVBoxLayout;
    accessory->setContentsMargins(0, 4, 0, 0);
    accessory->setSpacing(8);
    if (canSend) {
        m_note = new QLineEdit(this);
        m_note->setPlaceholderText(kNotePlaceholder);
        m_note->setAccessibleName(kNotePlaceholder);
        m_note->setFixedSize(kAccessoryWidth, 24);
        accessory->addWidget(m_note);
    }
    m_report = new QPlainTextEdit(this);
    m_report->setReadOnly(true);
    m_report->setPlainText(report);
    m_report->setAccessibleName(QStringLiteral("Crash report"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    m_report->setFont(mono);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The note takes 24 and the spacing 8, so 164 + 8 + 24 = 196: both forms have an accessory of
    // the same height.
    m_report->setFixedSize(kAccessoryWidth, canSend ? 164 : 196);
    accessory->addWidget(m_report);
    v->addLayout(accessory);

    if (canSend) {
        m_always = new QCheckBox(kAlwaysSend, this);
        v->addWidget(m_always);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (canSend) {
        m_dontSend = new QPushButton(kDontSend, this);
        // Push buttons in a dialog are auto-default unless told otherwise; turned off here so that
        // focus on this one does not take Return from the default button.
        m_dontSend->setAutoDefault(false);
        connect(m_dontSend, &QPushButton::clicked, this,
                [this] { finishWith(CrashPrompt::Choice::dontSend); });
        m_send = new QPushButton(kSend, this);
        m_send->setDefault(true);
        connect(m_send, &QPushButton::clicked, this,
                [this] { finishWith(CrashPrompt::Choice::send); });
        buttons->addWidget(m_dontSend);
        buttons->addWidget(m_send);
    } else {
        m_showFolder = new QPushButton(kShowFolder, this);
        m_showFolder->setAutoDefault(false);
        connect(m_showFolder, &QPushButton::clicked, this,
                [this] { finishWith(CrashPrompt::Choice::showFolder); });
        m_close = new QPushButton(kClose, this);
        m_close->setDefault(true);
        connect(m_close, &QPushButton::clicked, this,
                [this] { finishWith(CrashPrompt::Choice::close); });
        buttons->addWidget(m_showFolder);
        buttons->addWidget(m_close);
    }
    v->addLayout(buttons);
    if (m_note != nullptr) {
        m_note->setFocus();
    }
}

CrashPrompt::Answer CrashDialog::answer() const {
    CrashPrompt::Answer answer;
    answer.choice = m_choice;
    // Without sending there is no checkbox or note, which reads as false and an empty text. A
    // typed note is returned whatever the choice was.
    answer.alwaysSend = m_always != nullptr && m_always->isChecked();
    answer.note = m_note != nullptr ? m_note->text() : QString();
    return answer;
}

void CrashDialog::finishWith(CrashPrompt::Choice choice) {
    // Stored before the dialog closes, since accept() and reject() emit signals whose receivers
    // may read answer(). The dialog's result code tells only sending from the rest; the exact
    // choice is in m_choice.
    m_choice = choice;
    if (choice == CrashPrompt::Choice::send) {
        accept();
    } else {
        reject();
    }
}
