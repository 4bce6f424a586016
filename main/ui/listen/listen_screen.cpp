// SPDX-License-Identifier: MIT
#include "ui/listen/listen_screen.h"

#include <QKeyEvent>
#include <QShortcut>

#include "core/engine/radio_engine.h"
#include "ui/design/edit_frequency_notice.h"
#include "ui/design/key_guard.h"
#include "ui/listen/listen_column_layout.h"
#include "ui/listen/listen_dock.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/listen_layout_rules.h"
#include "ui/listen/quiet_band_helper.h"
#include "ui/listen/replay_banner.h"
#include "ui/listen/spectrum_card.h"

ListenScreen::ListenScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    RadioEngine& radio = *context.radio;
    setFocusPolicy(Qt::ClickFocus);
    m_column = new ListenColumnLayout(this);
    m_banner = new ReplayBanner(radio, this);
    m_hero = new ListenHero(radio, this);
    m_helper = new QuietBandHelper(radio, context.activityLog, this);
    m_card = new SpectrumCard(radio, context.activityLog, this);
    m_dock = new ListenDock(radio, context.bookmarks, this);
    m_column->addSection(QStringLiteral("banner"), m_banner);
    m_column->addSection(QStringLiteral("hero"), m_hero);
    m_column->addSection(QStringLiteral("helper"), m_helper);
    m_column->addSection(QStringLiteral("card"), m_card);
    m_column->addSection(QStringLiteral("dock"), m_dock);
    // The narrowest dock has no room for the view-width picker: the spectrum's corner offers it,
    // so the view width can be changed at every window size.
    const auto placeViewWidth = [this] {
        m_card->setViewWidthInCorner(
            !listen_layout::kDockVariants[static_cast<size_t>(m_dock->variant())].showWidth);
    };
    connect(m_dock, &ListenDock::variantChanged, this, placeViewWidth);
    placeViewWidth();

    // Both keys work wherever the focus is in the window while this screen is shown, the sidebar
    // included; the key guard leaves the space bar to a text field and to a control the keyboard
    // moved to.
    KeyGuard::install();
    auto* typeFrequency = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    typeFrequency->setContext(Qt::WindowShortcut);
    connect(typeFrequency, &QShortcut::activated, this, [] { EditFrequencyNotice::post(); });
    auto* power = new QShortcut(QKeySequence(Qt::Key_Space), this);
    power->setContext(Qt::WindowShortcut);
    power->setAutoRepeat(false);
    connect(power, &QShortcut::activated, m_hero, &ListenHero::pressPower);

    // The helper's channels follow the scan, and its short form follows its height.
    connect(m_helper, &QuietBandHelper::contentChanged, this, &ListenScreen::refreshSections);
    // The mode adds or drops the fine-tune row, and with it the hero's height.
    for (auto signal : {&RadioEngine::activityChanged, &RadioEngine::frequencyChanged,
                        &RadioEngine::modeChanged}) {
        connect(&radio, signal, this, &ListenScreen::refreshSections);
    }
    refreshSections();
}

void ListenScreen::refreshSections() {
    const RadioEngine& radio = *m_context.radio;
    const auto activity = radio.activity();
    m_banner->setVisible(activity == Activity::replaying);
    listen_layout::HelperInputs in;
    in.listening = activity == Activity::listening;
    in.snapshotEnv = qEnvironmentVariableIsSet("SONDRELIX_SNAPSHOT");
    if (const ListenPreset* p = radio.preset()) {
        in.preset = p->id;
    }
    // The hide list is the column's to apply, at every relayout. The helper is a tip: in a window
    // too low for it beside a full-height card and dock it takes its short form; it stays on a
    // band where silence is normal at every size, and there the card gives way down to its least
    // height.
    const bool shown = listen_layout::showHelper(in);
    if (shown) {
        m_helper->setCompact(false);
        if (!m_column->sectionFits(QStringLiteral("helper"), size())) {
            m_helper->setCompact(true);
        }
    }
    if (m_helper->isHidden() == shown) {
        m_helper->setVisible(shown);
    }
    m_column->invalidate();
}

void ListenScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshSections();
}

void ListenScreen::keyPressEvent(QKeyEvent* event) {
    // Without an active window the shortcut does not fire; the key then comes here when the
    // focused widget did not take it.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        m_hero->pressPower();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
