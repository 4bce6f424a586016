// SPDX-License-Identifier: MIT
#include "ui/library/transcript_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/library/transcriber.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/library/recording_rules.h"
#include "ui/library/spinner_clock.h"
#include "ui/library/thumbnail.h"

namespace {

// The busy indicator beside "Cleaning up the audio and listening…", turning while shown.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        // A tick only schedules a repaint; paintEvent() reads the step from the shared clock, so
        // spinners using it turn together.
        connect(SpinnerClock::shared(), &SpinnerClock::ticked, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Thumbnail::paintSpinner(p, QRectF(rect()).center(), 7, themeFor(this).textDim,
                                SpinnerClock::shared()->step());
    }
};

}  // namespace

// Builds the header with its button and a box holding both the busy row and the text label;
// refresh() later decides which of them shows. It is not called here, so the section has no
// content of its own until setRecording(). The transcriber may be null: a click then does nothing
// and the entry never counts as busy.
TranscriptSection::TranscriptSection(Transcriber* transcriber, QWidget* parent)
    : QWidget(parent), m_transcriber(transcriber) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(Space::xxs));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new MicroLabel(QStringLiteral("What was said"), this));
    header->addStretch(1);
    m_button = new QToolButton(this);
    m_button->setAutoRaise(true);
    m_button->setFont(TypeScale::caption());
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setToolTip(
        QStringLiteral("Turn the speech in this recording into text, on this computer"));
    m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 2px; }"));
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_transcriber != nullptr) {
            // Reads m_recording at the time of the click, so the button acts on the entry set
            // last.
            m_transcriber->enqueue(m_recording);
        }
    });
    header->addWidget(m_button);
    layout->addLayout(header);

    m_box = new QWidget(this);
    auto* boxLayout = new QVBoxLayout(m_box);
    const int inset = static_cast<int>(Space::xs);
    boxLayout->setContentsMargins(inset, inset, inset, inset);
    m_busyRow = new QWidget(m_box);
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(static_cast<int>(Space::xs));
    busy->addWidget(new Spinner(m_busyRow));
    busy->addWidget(new ThemedLabel(QStringLiteral("Cleaning up the audio and listening\u2026"),
                                    TypeScale::callout(), TextRole::Dim, m_busyRow),
                    1);
    boxLayout->addWidget(m_busyRow);
    m_text = new ThemedLabel(QString(), TypeScale::callout(), TextRole::Primary, m_box);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxLayout->addWidget(m_text);
    layout->addWidget(m_box);

    if (m_transcriber != nullptr) {
        // The signal may concern another entry; refresh() asks again about its own id.
        connect(m_transcriber, &Transcriber::busyChanged, this, &TranscriptSection::refresh);
    }
    // The button's accent colour is copied into its palette, so it has to be set again when the
    // theme changes.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { refresh(); });
}

void TranscriptSection::setRecording(const Recording& recording) {
    // A copy: a transcript finished later shows only once the updated recording is set again.
    m_recording = recording;
    refresh();
}

QString TranscriptSection::boxText() const {
    // isHidden() reflects the setVisible() call in refresh(), so the answer holds even while the
    // whole section is off screen, where isVisible() would be false for both.
    return !m_busyRow->isHidden() ? QStringLiteral("Cleaning up the audio and listening\u2026")
                                  : m_text->text();
}

void TranscriptSection::refresh() {
    const bool busy = m_transcriber != nullptr && m_transcriber->isBusy(m_recording.id);
    const auto title = RecordingRules::transcribeButtonTitle(m_recording, busy);
    // No title means there is nothing to offer, and the button goes away.
    m_button->setVisible(title.has_value());
    m_button->setText(title.value_or(QString()));
    QPalette palette = m_button->palette();
    palette.setColor(QPalette::ButtonText, themeFor(this).accent);
    m_button->setPalette(palette);

    m_busyRow->setVisible(busy);
    // Exactly one of the two is shown. The label is still filled below while hidden, so it is up
    // to date when the work ends.
    m_text->setVisible(!busy);
    // Three cases, in this order: a transcript with words is shown as it is; one without words,
    // such as a recording of silence, gets a fixed faint text; no transcript at all gets the
    // caption of its state. The dereference relies on transcriptHasWords() being true only when a
    // transcript is set.
    if (RecordingRules::transcriptHasWords(m_recording)) {
        m_text->setRole(TextRole::Primary);
        m_text->setText(*m_recording.transcript);
    } else if (m_recording.transcript) {
        m_text->setRole(TextRole::Faint);
        m_text->setText(QString::fromLatin1(RecordingRules::kNoWordsText));
    } else {
        m_text->setRole(TextRole::Faint);
        m_text->setText(RecordingRules::transcriptCaption(m_recording.transcriptState));
    }
}

void TranscriptSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    // The panel is painted here, beneath the box, which is a plain widget holding the contents.
    // The half-pixel inset puts the 1-pixel stroke on pixel centres: a box from 0 to 200 is
    // outlined from 0.5 to 199.5, so the line stays sharp and is not cut at the edge.
    paintRoundedPanel(p, QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::medium,
                      withOpacity(theme.textPrimary, 0.04), theme.stroke, 1.0);
}
