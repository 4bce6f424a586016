// SPDX-License-Identifier: MIT
#include "ui/listen/quiet_band_helper.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "core/scanner/activity_log.h"
#include "ui/design/buttons.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_text_rules.h"
#include "ui/listen/quiet_band_layout.h"

// Offers advice on a silent band, or buttons for the channels heard lately, and tunes the radio
// when one is clicked. The constructor makes the lasting parts once: bulb, title and sentence.
// After that rebuild() rewrites the words and makes a new set of buttons whenever the radio or the
// log signals a change. The layout receives the parts through setParts() and asks back through
// wordsFit() whether the words keep enough room beside the buttons. setCompact() moves the
// sentence into the tooltip, and rebuild() keeps that tooltip current.
QuietBandHelper::QuietBandHelper(RadioEngine& radio, ActivityLog* log, QWidget* parent, Clock now)
    : QWidget(parent), m_radio(radio), m_log(log), m_now(std::move(now)) {
    // rebuild() calls the clock without testing it, so an empty one is replaced here, before the
    // first rebuild at the end of the constructor.
    if (!m_now) {
        m_now = [] { return QDateTime::currentDateTime(); };
    }
    // The callback reads the title and the sentence, which do not exist yet. That holds because
    // the layout measures nothing until setParts() has given it all three parts.
    m_strip = new QuietBandLayout(this, [this](int width) { return wordsFit(width); });
    m_strip->setContentsMargins(Space::m, Space::s, Space::m, Space::s);
    m_bulb = new SymbolView(QStringLiteral("lightbulb"), 15, QSizeF(iconBox(15), iconBox(15)),
                            TextRole::Dim, IconWeight::Regular, this);
    m_bulb->setColor(Theme::current().amber);
    m_words = new QWidget(this);
    auto* words = new QVBoxLayout(m_words);
    words->setContentsMargins(0, 0, 0, 0);
    words->setSpacing(2);
    m_title = new ThemedLabel(QString(), TypeScale::bodyStrong(), TextRole::Primary, m_words);
    m_text = new ThemedLabel(QString(), TypeScale::caption(), TextRole::Dim, m_words);
    m_text->setWordWrap(true);
    // The title wraps too, should the strip ever be narrower than its one line.
    m_title->setWordWrap(true);
    words->addWidget(m_title);
    words->addWidget(m_text);
    // The screen measures the helper before it shows it. A child stays hidden until its parent is
    // first shown, and a hidden one takes no room in the layout, so the helper would measure as
    // next to nothing and push the dock off the bottom: its children are shown from the start
    // (and so are the buttons each rebuild makes).
    for (QWidget* child : {static_cast<QWidget*>(m_bulb), m_words, static_cast<QWidget*>(m_title),
                           static_cast<QWidget*>(m_text)}) {
        child->show();
    }
    // One loop can connect both signals because their member pointers have the same type.
    for (auto signal : {&RadioEngine::scanSignalsChanged, &RadioEngine::frequencyChanged}) {
        connect(&m_radio, signal, this, &QuietBandHelper::rebuild);
    }
    if (m_log != nullptr) {
        connect(m_log, &ActivityLog::channelsChanged, this, &QuietBandHelper::rebuild);
    }
    // This comes last because rebuild() writes into the labels and hands the bulb and the words to
    // the layout.
    rebuild();
}

bool QuietBandHelper::wordsFit(int width) const {
    // The title on its one line and the sentence, where it shows, on at most two.
    if (QFontMetrics(m_title->font()).horizontalAdvance(m_title->text()) > width) {
        return false;
    }
    // isHidden() tells whether the sentence was itself hidden, as in the compact form. isVisible()
    // would also be false before the window is shown, when the helper is already being measured.
    if (m_text->isHidden()) {
        return true;
    }
    const int line = QFontMetrics(m_text->font()).lineSpacing();
    // Half a line of slack absorbs small differences between the label's height and the font's
    // spacing. With a spacing of 14 the limit is 35: two lines (28) pass, three (42) do not.
    return m_text->heightForWidth(width) <= 2 * line + line / 2;
}

// Only direct children count, so widgets inside a button are not listed. The list is empty until a
// rebuild has found a preset.
QList<QWidget*> QuietBandHelper::buttons() const {
    return m_buttons ? m_buttons->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                     : QList<QWidget*>();
}

void QuietBandHelper::rebuild() {
    const ListenPreset* preset = m_radio.preset();
    // Leaving here keeps the previous words and buttons, and contentChanged() is not emitted.
    if (preset == nullptr) {
        return;  // not shown outside the bands; the screen hides it
    }
    m_presetID = preset->id;
    // The clock is read once, so the choice of channels, the "just now" symbol and the ages in the
    // tooltips all refer to the same moment.
    const QDateTime nowDate = m_now();
    const Timestamp now(std::chrono::milliseconds(nowDate.toMSecsSinceEpoch()));
    // Takes the place of the log's channels when there is no log, so recentChannels() is called in
    // the same way in both cases.
    static const std::map<double, ChannelActivity> kNoLog;
    const auto recent = listen_text::recentChannels(
        m_radio.scanSignals(), m_log != nullptr ? m_log->channels() : kNoLog, m_presetID, now);
    delete m_buttons;
    m_buttons = new QWidget(this);
    auto* row = new FlowRow(Space::xs, Space::xs, m_buttons);
    if (recent.empty()) {
        m_title->setText(QStringLiteral("Silence is normal on this band"));
        m_text->setText(
            QStringLiteral("Calls are short and can be minutes apart. A moving "
                           "waterfall means the receiver is working."));
        auto* find = new PillButton(QStringLiteral("Find active channels"),
                                    QStringLiteral("dot.radiowaves.up.forward"), m_buttons);
        auto* fm =
            new PillButton(QStringLiteral("Check on FM radio"), QStringLiteral("radio"), m_buttons);
        row->addWidget(find);
        row->addWidget(fm);
        // The click handler gets its own copy of the id, so the scan covers the band this button
        // was made for.
        const QString id = m_presetID;
        connect(find, &QAbstractButton::clicked, this, [this, id] {
            m_radio.setScanPresetIDs({id});
            m_radio.startScan();
        });
        connect(fm, &QAbstractButton::clicked, this, [this] {
            // The target is worked out at the click, from the scan results of that moment, not
            // from those the tip was built with.
            const double target = listen_text::checkOnFMFrequency(m_radio.scanSignals());
            m_radio.setMode(DemodMode::wfm);
            const ListenPreset* fmPreset = Presets::byID(QStringLiteral("fm"));
            m_radio.setBandwidth(fmPreset ? fmPreset->bandwidth : 180'000.0);
            m_radio.setFrequency(target);
        });
    } else {
        m_title->setText(QStringLiteral("Recently active on this band"));
        m_text->setText(
            QStringLiteral("Click a channel to tune to it, then wait for the next call."));
        // The first four at most, in the order recentChannels() gave them: six channels make four
        // buttons, two make two.
        for (size_t i = 0; i < std::min<size_t>(4, recent.size()); ++i) {
            const listen_text::RecentChannel& s = recent[i];
            std::optional<QString> symbol;
            if (listen_text::seenJustNow(s.lastHeard, now)) {
                symbol = QStringLiteral("dot.radiowaves.left.and.right");
            }
            auto* pill = new PillButton(formatMHz(s.frequency, 4), symbol, m_buttons);
            // QDateTime counts in milliseconds since the epoch, so the time point is brought to
            // that unit whatever its own resolution is.
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                s.lastHeard.time_since_epoch());
            pill->setToolTip(listen_text::pillTooltip(
                relativeTime(QDateTime::fromMSecsSinceEpoch(ms.count()), nowDate), s.times));
            const DemodMode mode = s.mode;
            const double f = s.frequency;
            connect(pill, &QAbstractButton::clicked, this, [this, mode, f] {
                m_radio.setMode(mode);
                m_radio.setFrequency(f);
            });
            row->addWidget(pill);
        }
    }
    // The bulb and the words are the same widgets as before and keep their layout items; only the
    // new button row gets a new one.
    m_strip->setParts(m_bulb, m_words, m_buttons);
    m_buttons->show();
    updateGeometry();
    // The sentence may just have changed, and in the compact form the tooltip is the only place it
    // can be read.
    if (m_compact) {
        setToolTip(m_text->text());
    }
    // Sent after the layout has the new parts, so a listener that measures the helper gets the new
    // height.
    Q_EMIT contentChanged();
}

void QuietBandHelper::setCompact(bool compact) {
    if (compact == m_compact) {
        return;
    }
    m_compact = compact;
    // Hiding the sentence also loosens wordsFit(), which then asks only for the title on one line,
    // so the buttons can stay beside the words in a narrower strip. The label keeps its text for
    // the tooltip.
    m_text->setVisible(!compact);
    setToolTip(compact ? m_text->text() : QString());
    const int vertical = compact ? Space::xxs : Space::s;
    m_strip->setContentsMargins(Space::m, vertical, Space::m, vertical);
    m_strip->invalidate();
    updateGeometry();
}

void QuietBandHelper::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& t = themeFor(this);
    // Fill and border use the same amber at different opacities, so the ground under the tip shows
    // through.
    paintRoundedPanel(painter, rect(), Radius::medium, withOpacity(t.amber, 0.07),
                      withOpacity(t.amber, 0.25), 1);
}
