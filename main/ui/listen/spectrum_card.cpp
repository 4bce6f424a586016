// SPDX-License-Identifier: MIT
#include "ui/listen/spectrum_card.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "ui/design/empty_state.h"
#include "ui/design/theme.h"
#include "ui/listen/listen_layout_rules.h"
#include "ui/listen/notice_veil.h"
#include "ui/listen/quick_start.h"
#include "ui/listen/snapshot_button.h"
#include "ui/listen/spectrum_view.h"
#include "ui/listen/view_width_button.h"
#include "ui/listen/waterfall_view.h"

namespace {

// The picture's ground.
class ScopeGround : public QWidget {
public:
    explicit ScopeGround(QWidget* parent) : QWidget(parent) {}

protected:
    // Takes the scope colour from the theme in force for this widget, which SpectrumCard forces to
    // dark.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), themeFor(this).scope);
    }
};

}  // namespace

// Stacks spectrum, rule and waterfall inside one picture widget that has no layout; place()
// positions them by hand. The three must exist, and the event filter must be installed, before
// setContent() takes the picture, because a resize that follows runs place(), which uses them
// unchecked.
SpectrumCard::SpectrumCard(RadioEngine& radio, ActivityLog* log, QWidget* parent)
    : Card(0, false, parent), m_radio(radio), m_log(log) {
    m_picture = new ScopeGround(nullptr);
    forceTheme(m_picture, true);
    m_spectrum = new SpectrumView(radio, false, m_picture);
    m_spectrum->addCornerControl(new SnapshotButton(radio, m_picture));
    m_viewWidth = new ViewWidthButton(radio, m_picture);
    m_viewWidth->hide();
    // Each added control goes to the front of the corner row, so it reads view width, snapshot,
    // zoom.
    m_spectrum->addCornerControl(m_viewWidth);
    m_rule = new QWidget(m_picture);
    m_rule->setAutoFillBackground(true);
    QPalette palette = m_rule->palette();
    // The colour comes straight from Theme::dark(), since a palette set once does not follow a
    // later theme change.
    palette.setColor(QPalette::Window, flatten(Theme::dark().stroke, Theme::dark().scope));
    m_rule->setPalette(palette);
    m_waterfall = new WaterfallView(radio, false, m_picture);
    m_picture->installEventFilter(this);
    setContent(m_picture);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // These signals cover what noticeFor() reads: the activity, the device list and whether the
    // tuned frequency can be reached.
    for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::devicesChanged,
                        &RadioEngine::frequencyChanged}) {
        connect(&m_radio, signal, this, &SpectrumCard::refreshNotice);
    }
    refreshNotice();
}

void SpectrumCard::setViewWidthInCorner(bool shown) {
    // isHidden() reports the widget's own flag, while isVisible() is also false under a hidden
    // parent, so this works before the window is shown. The two values being equal means the
    // button is in the wrong state.
    if (m_viewWidth->isHidden() == shown) {
        m_viewWidth->setVisible(shown);
    }
}

// The order of the tests decides the result. Listening on an unreachable frequency must be caught
// first, because listening by itself means no notice. Replaying skips the reach test, and the
// device list matters just when neither activity is running: one device gives quickStart, an empty
// list gives plugIn.
SpectrumCard::Notice SpectrumCard::noticeFor(const RadioEngine& radio) {
    const Activity a = radio.activity();
    if (a == Activity::listening && !radio.frequencyReachable()) {
        return Notice::outOfReach;
    }
    if (a == Activity::listening || a == Activity::replaying) {
        return Notice::none;
    }
    if (!radio.devices().empty()) {
        return Notice::quickStart;
    }
    return Notice::plugIn;
}

void SpectrumCard::refreshNotice() {
    const Notice next = noticeFor(m_radio);
    // Leaves the widget alone when the notice is the same and its presence agrees, so repeated
    // signals don't rebuild a quick start the user may be working in.
    if (next == m_notice && (m_noticeWidget != nullptr) == (next != Notice::none)) {
        return;
    }
    m_notice = next;
    // Takes the old notice's layout and contents with it. The pointer is cleared at once because
    // place() tests it.
    delete m_noticeWidget;
    m_noticeWidget = nullptr;
    if (next == Notice::none) {
        return;
    }
    auto* veil = new NoticeVeil({m_spectrum, m_rule, m_waterfall}, m_picture);
    connect(&m_radio, &RadioEngine::spectrumChanged, veil, &NoticeVeil::pictureChanged);
    auto* layout = new QVBoxLayout(veil);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (next) {
        case Notice::outOfReach:
            layout->addWidget(new EmptyState(
                QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Out of this receiver's reach"),
                QStringLiteral("Its tuner can't reach 250 to 420 MHz. Below 250 MHz and from 420 "
                               "MHz up, everything works."),
                veil));
            break;
        case Notice::quickStart:
            layout->addWidget(new QuickStart(m_radio, m_log, veil));
            break;
        case Notice::plugIn:
            layout->addWidget(new EmptyState(
                QStringLiteral("cable.connector"), QStringLiteral("Plug in your receiver"),
                QStringLiteral("Connect the radio by USB. It shows up here straight away."), veil));
            break;
        case Notice::none:
            break;
    }
    m_noticeWidget = veil;
    // The picture may not resize after this, so the new veil gets its geometry and its place on
    // top here, before it is shown.
    place();
    veil->show();
}

bool SpectrumCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_picture && event->type() == QEvent::Resize) {
        place();
    }
    return Card::eventFilter(watched, event);
}

// The waterfall takes what is left instead of its own rounded share, so rounding leaves no gap.
// With a height of 501 and a spectrum share of 200, the rule sits at 200 and the waterfall starts
// at 201, 300 high. A height too small for the rule gives a waterfall height of 0.
void SpectrumCard::place() {
    const int w = m_picture->width();
    const auto split = listen_layout::cardSplit(m_picture->height());
    const int spectrum = static_cast<int>(std::lround(split.spectrum));
    m_spectrum->setGeometry(0, 0, w, spectrum);
    m_rule->setGeometry(0, spectrum, w, 1);
    m_waterfall->setGeometry(0, spectrum + 1, w, std::max(0, m_picture->height() - spectrum - 1));
    if (m_noticeWidget != nullptr) {
        m_noticeWidget->setGeometry(m_picture->rect());
        m_noticeWidget->raise();
    }
}
