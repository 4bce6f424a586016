// SPDX-License-Identifier: MIT
// The Listen screen's controls over the real engine: every text and tooltip (panels included)
// against the words the screen is meant to use, the sound presets behind the dock's sound
// button, a replay driven from the keyboard with no receiver plugged in, and the Tab walk.
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include "core/library/sigmf_writer.h"
#include "core/platform/app_paths.h"
#include "listen_fixture.h"
#include "ui/design/buttons.h"
#include "ui/design/dock_controls.h"
#include "ui/design/labels.h"
#include "ui/design/tokens.h"
#include "ui/listen/choice_row.h"
#include "ui/listen/listen_dock.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/record_control.h"
#include "ui/listen/record_options.h"
#include "ui/listen/snapshot_button.h"
#include "ui/listen/sound_control.h"
#include "ui/listen/sound_panel.h"
#include "ui/listen/spectrum_card.h"

namespace {

// Drives the Listen screen over a real engine and checks what it shows and where the keyboard
// goes. The wording test gathers labels, button texts and tooltips with collect() and compares
// them with fixed tables through expectWords(), once for the screen and once for each panel it
// opens. The other tests click or press keys as a user would, then read the engine's state and the
// widgets. The engine belongs to the fixture and outlives single steps, so its mode and activity
// are set before a panel is opened, and posted events are processed where widgets must catch up.
struct Words {
    // Sets, so words shown by two widgets count once: "Off" in the sound panel is both the noise
    // reduction word and a low cut segment.
    std::set<QString> texts;
    // Taken from hidden widgets as well as visible ones, unlike the texts.
    std::set<QString> tips;
};

// Numbers, frequencies, levels and durations change with the radio; the walk checks words.
bool isReading(const QString& text) {
    // Static, so the pattern is compiled once. The whole text must be a figure with an optional
    // unit: "2.4 MHz" and "00:12" are readings and are skipped, while "Wide FM  180.0 kHz" starts
    // with letters, counts as words and so has its place in kFmTexts.
    static const QRegularExpression reading(
        QStringLiteral(R"(^[-+−]?[\d.,:]*\s*(MHz|kHz|Hz|dB|×|%|s)?$|^\d+(\.\d+)? (MHz|kHz)$)"));
    return reading.match(text.trimmed()).hasMatch();
}

void collect(QWidget* root, Words& words) {
    // findChildren goes down through the whole tree but leaves out the root itself, which may
    // carry a tooltip or text of its own.
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->toolTip().isEmpty()) {
            words.tips.insert(w->toolTip());
        }
        QString text;
        // Tried before the label and button casts, and the row is then done with: its words come
        // from title() and explanation() and reach the table as two separate texts.
        if (auto* row = qobject_cast<ChoiceRow*>(w)) {
            // A choice row paints its title and explanation itself.
            if (w->isVisibleTo(root)) {
                words.texts.insert(row->title());
                words.texts.insert(row->explanation());
            }
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        }
        // isVisibleTo asks whether the widget would show if root were shown. A hidden banner's
        // text is left out, yet the walk does not depend on root being on screen.
        if (!text.isEmpty() && !isReading(text) && w->isVisibleTo(root)) {
            words.texts.insert(text);
        }
    }
}

// Gives the first match findChildren lists, or null when there is none. It suits controls that a
// screen or panel holds one of; with several, the caller has to choose for itself, as the Tab walk
// does for the sliders.
template <typename T>
T* firstChild(QWidget* root) {
    auto found = root->findChildren<T*>();
    return found.isEmpty() ? nullptr : found.front();
}

// Checks the words found against the table both ways: nothing unexpected is shown, and nothing
// the table lists is missing.
void expectWords(const Words& found, const std::set<QString>& texts,
                 const std::set<QString>& tips) {
    // These are EXPECTs, so one run reports every wrong or missing word instead of stopping at the
    // first.
    for (const QString& t : found.texts) {
        EXPECT_TRUE(texts.count(t)) << "unexpected text: " << t.toStdString();
    }
    for (const QString& t : texts) {
        EXPECT_TRUE(found.texts.count(t)) << "missing text: " << t.toStdString();
    }
    for (const QString& t : found.tips) {
        EXPECT_TRUE(tips.count(t)) << "unexpected tooltip: " << t.toStdString();
    }
    for (const QString& t : tips) {
        EXPECT_TRUE(found.tips.count(t)) << "missing tooltip: " << t.toStdString();
    }
}

// Tooltips every state of the screen carries (the replay banner's too: it is built hidden).
const std::set<QString> kTips = {
    QStringLiteral("Previous channel"),
    QStringLiteral("Next channel"),
    QStringLiteral("Type a frequency (Ctrl+L)"),
    QStringLiteral("Scroll over a digit to tune it \u00b7 click to type a frequency"),
    QStringLiteral("Sent by the station over RDS"),
    QStringLiteral("Tune anywhere inside the recorded band, and try different modes."),
    QStringLiteral("Pause"),
    QStringLiteral("Play it again from the start when it ends"),
    QStringLiteral(
        "Receiver gain. On Auto the receiver sets it for you. By hand: raise it for weak "
        "signals, lower it if strong stations sound distorted."),
    QStringLiteral("Automatic: the receiver adjusts itself. Untick to set it by hand."),
    QStringLiteral("Mutes the hiss between transmissions. The slider sets how strong a signal must "
                   "be to be heard."),
    QStringLiteral("How much of the radio spectrum you see at once."),
    QStringLiteral("Sound: tone, low cut and noise reduction"),
    QStringLiteral("Recording options"),
    QStringLiteral(
        "Saves a separate clip every time someone talks, and skips the silence. Best for "
        "aircraft, marine and two-way radio. Turns on Quiet until signal."),
    QStringLiteral("Save this frequency"),
    QStringLiteral("Take a picture of the spectrum and waterfall to share"),
    QStringLiteral("Showing 2.4 MHz. Click to see the whole band."),
    QStringLiteral("Zoom in around the tuned frequency. You can also pinch, or scroll with Ctrl "
                   "held."),
    QStringLiteral("Zoom out"),
};

// The texts of the hero and the dock, tuned to the FM preset in Wide FM.
const std::set<QString> kFmTexts = {
    QStringLiteral("FM Radio"),
    QStringLiteral("Music and talk stations"),
    QStringLiteral("Wide FM  180.0 kHz"),
    QStringLiteral("Volume"),
    QStringLiteral("Sensitivity"),
    QStringLiteral("Auto"),
    QStringLiteral("Quiet until signal"),
    QStringLiteral("View width"),
    QStringLiteral("Record"),
};

// The base is taken by value, so adding a state's own words leaves the shared kFmTexts as it was
// for the next state.
std::set<QString> with(std::set<QString> base, std::initializer_list<QString> more) {
    base.insert(more);
    return base;
}

TEST_F(ListenScreenTest, EveryTextAndTooltipIsTheScreensOwn) {
    ListenScreen& s = show();
    {
        SCOPED_TRACE("idle, quick start");
        Words words;
        collect(&s, words);
        expectWords(words,
                    with(kFmTexts, {QStringLiteral("Listen"), QStringLiteral("Not listening"),
                                    QStringLiteral("Ready when you are"),
                                    QStringLiteral("Press Listen to tune in to 104.9000 MHz. Click "
                                                   "the frequency to type another, or scroll over "
                                                   "a digit to tune it.")}),
                    kTips);
    }
    // The same station the idle hint names, so the hero's texts stay those of kFmTexts and the
    // differences come from the change of state.
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    // Lets posted updates reach the labels before they are read.
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("listening");
        Words words;
        collect(&s, words);
        // "Stop" takes the place of "Listen", and the idle hints must be gone: a leftover one
        // would be reported as unexpected.
        expectWords(words,
                    with(kFmTexts, {QStringLiteral("Stop"),
                                    QStringLiteral("No signal on this channel right now")}),
                    kTips);
    }
    {
        SCOPED_TRACE("sound panel");
        auto* sound = firstChild<SoundControl>(&s);
        ASSERT_NE(sound, nullptr);
        sound->togglePanel();
        ASSERT_NE(sound->popover(), nullptr);
        Words words;
        // The panel is walked from its own root, so the screen's words behind it do not mix with
        // the panel's.
        collect(sound->popover(), words);
        // The empty tooltip set is a check too: a tooltip on a widget in this panel fails the
        // test.
        expectWords(
            words,
            {QStringLiteral("Sound"), QStringLiteral("Presets"), QStringLiteral("Noise reduction"),
             QStringLiteral("Off"),
             QStringLiteral("Turns down the steady hiss between and behind voices."),
             QStringLiteral("Low cut"), QStringLiteral("Hum"), QStringLiteral("Voice"),
             QStringLiteral("Hum removes mains rumble. Voice also thins out wind and "
                            "engine noise."),
             QStringLiteral("Tone"), QStringLiteral("Bass"), QStringLiteral("Middle"),
             QStringLiteral("Treble"), QStringLiteral("Recordings keep the original sound."),
             QStringLiteral("Reset")},
            {});
        sound->popover()->close();
    }
    {
        SCOPED_TRACE("mode picker");
        s.hero()->modeBadge()->click();
        ASSERT_NE(s.hero()->modePopover(), nullptr);
        Words words;
        collect(s.hero()->modePopover(), words);
        // Four rows give eight texts, a title and an explanation each; the rest belong to the
        // bandwidth and receiver filter settings below them.
        expectWords(
            words,
            {QStringLiteral("How to decode the signal"), QStringLiteral("Wide FM"),
             QStringLiteral("Used by music and talk stations between 88 and 108 MHz."),
             QStringLiteral("Voice FM"),
             QStringLiteral("Used by walkie-talkies, security companies, boats and ham radio."),
             QStringLiteral("AM"),
             QStringLiteral("Used by aircraft, and by AM and shortwave stations."),
             QStringLiteral("Sideband"),
             QStringLiteral("Long-distance ham radio voice. Voices sound high or low pitched until "
                            "the frequency is exactly right; use the fine-tune buttons under the "
                            "frequency to fix that. The app picks upper or lower sideband for "
                            "you."),
             QStringLiteral("Bandwidth"),
             QStringLiteral("Narrower cuts noise and neighbours; wider keeps the full sound."),
             QStringLiteral("Narrow receiver filter"),
             QStringLiteral("For a strong transmitter nearby that drowns out the station you "
                            "want. The receiver then takes in only a slice around this channel.")},
            {});
        s.hero()->modePopover()->close();
    }
    {
        SCOPED_TRACE("record options");
        auto* record = firstChild<RecordControl>(&s);
        ASSERT_NE(record, nullptr);
        record->optionsButton()->click();
        ASSERT_NE(record->popover(), nullptr);
        Words words;
        collect(record->popover(), words);
        // The size in the last text follows from the rate: 2,400,000 samples a second x 4 bytes x
        // 60 seconds = 576,000,000 bytes, or 0.576 GB a minute. A change of sample rate or format
        // changes both figures in it.
        expectWords(
            words,
            {QStringLiteral("What to record"), QStringLiteral("Each transmission"),
             QStringLiteral("Saves a separate clip every time someone talks, and skips the "
                            "silence. Best for aircraft, marine and two-way radio. Turns on Quiet "
                            "until signal."),
             QStringLiteral("Everything"),
             QStringLiteral("Records everything you hear into one file until you stop."),
             QStringLiteral("Turn speech into text"),
             QStringLiteral("Each transmission is cleaned up and transcribed on this computer, so "
                            "you can search what was said in Recordings. Nothing leaves your "
                            "computer."),
             QStringLiteral("Record the whole band"),
             QStringLiteral("Saves everything the receiver sees (2.4 MHz wide) so you can replay "
                            "it later and tune to any station in it. About 0.576 GB per minute.")},
            {});
        record->popover()->close();
    }
    engine->stop();
}

// The record options open inside the smallest window, as far from its edges as the screens keep
// their content, and close once a choice is made: a mode, or the whole band. They ran past the
// window's edge, then lay flush against it, and stayed open after "Record the whole band".
TEST_F(ListenScreenTest, RecordOptionsStayInTheWindowAndCloseOnAChoice) {
    ListenScreen& s = show(QSize(860, 600));
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    QApplication::processEvents();
    auto* record = firstChild<RecordControl>(&s);
    ASSERT_NE(record, nullptr);
    // In screen coordinates, to match the geometry of the popover, which is a window of its own.
    const QRect window(s.window()->mapToGlobal(QPoint(0, 0)), s.window()->size());
    // The order matters. The whole band is chosen twice: the first click starts that recording and
    // the second ends it, which the check after the loop relies on.
    const std::vector<std::pair<const char*, std::function<void(RecordOptions*)>>> choices = {
        {"a mode",               [](RecordOptions* o) { o->modeButtons().back()->click(); }},
        {"the whole band",       [](RecordOptions* o) { o->bandButton()->click(); }        },
        {"the whole band again", [](RecordOptions* o) { o->bandButton()->click(); }        },
    };
    for (const auto& [name, choose] : choices) {
        SCOPED_TRACE(name);
        // A choice closes the panel, so it is opened again for each one, and its position is
        // checked each time.
        record->optionsButton()->click();
        ASSERT_NE(record->popover(), nullptr);
        ASSERT_TRUE(record->popover()->isVisible());
        const int margin = int(Space::m);
        // Shrinks the window by the margin on all four sides, so a popover that merely touches an
        // edge fails as well as one that runs past it.
        EXPECT_TRUE(window.adjusted(margin, margin, -margin, -margin)
                        .contains(record->popover()->geometry()))
            << "window x " << window.x() << " w " << window.width() << ", popover x "
            << record->popover()->x() << " w " << record->popover()->width();
        auto* options = firstChild<RecordOptions>(record->popover());
        ASSERT_NE(options, nullptr);
        choose(options);
        // Gives the panel the chance to close before its visibility is read.
        QApplication::processEvents();
        EXPECT_FALSE(record->popover()->isVisible());
    }
    // The second click on the band button has ended the recording the first one began.
    EXPECT_FALSE(engine->recordingIQ());
    engine->stop();
}

// The mode and record panels open with the keyboard on the choice in use: the focus ring once sat
// on the first row whatever was chosen, and read as a second selection beside the real one.
TEST_F(ListenScreenTest, ChoicePanelsOpenOnTheChoiceInUse) {
    ListenScreen& s = show(QSize(1100, 720));
    struct ModeRow {
        const char* name;
        DemodMode mode;
        const char* title;
    };
    // Upper sideband is expected under the plain title "Sideband", because the picker has one row
    // for both sidebands.
    const ModeRow modes[] = {
        {"wide FM",  DemodMode::wfm, "Wide FM" },
        {"AM",       DemodMode::am,  "AM"      },
        {"sideband", DemodMode::usb, "Sideband"},
    };
    for (const ModeRow& row : modes) {
        SCOPED_TRACE(row.name);
        // Set before the panel opens, since the focus is placed on opening.
        engine->setMode(row.mode);
        s.hero()->modeBadge()->click();
        ASSERT_NE(s.hero()->modePopover(), nullptr);
        // The popover's own focusWidget() is the child that last asked for the focus, so the check
        // holds even if the popover is not the active window, where QApplication::focusWidget()
        // would not.
        auto* focused = qobject_cast<ChoiceRow*>(s.hero()->modePopover()->focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->title().toStdString(), row.title);
        // Focus and selection must meet on one row; the title alone would not show that this row
        // is also the selected one.
        EXPECT_TRUE(focused->isSelected());
        s.hero()->modePopover()->close();
    }
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    auto* record = firstChild<RecordControl>(&s);
    ASSERT_NE(record, nullptr);
    for (const RecordMode mode : {RecordMode::continuous, RecordMode::transmissions}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        // Both modes are tried, so a panel that put the focus on a fixed row would fail one of the
        // two passes.
        engine->setRecordMode(mode);
        record->optionsButton()->click();
        ASSERT_NE(record->popover(), nullptr);
        auto* focused = qobject_cast<ChoiceRow*>(record->popover()->focusWidget());
        ASSERT_NE(focused, nullptr);
        // A record mode's raw value is also its row's title, so changing one without the other
        // breaks this check.
        EXPECT_EQ(focused->title().toStdString(), rawValue(mode).toStdString());
        record->popover()->close();
    }
    engine->stop();
}

// Finds a preset by its exact title in the menu of the "Presets" button, without opening the menu.
// Null when no such button or title exists.
QAction* presetAction(SoundPanel* panel, const QString& title) {
    for (QToolButton* b : panel->findChildren<QToolButton*>()) {
        // The text is compared first, then the menu: a button without a menu has no actions to
        // look through.
        if (b->text() != QStringLiteral("Presets") || b->menu() == nullptr) {
            continue;
        }
        for (QAction* a : b->menu()->actions()) {
            if (a->text() == title) {
                return a;
            }
        }
    }
    return nullptr;
}

TEST_F(ListenScreenTest, PresetsLightTheSoundDotAndReset) {
    ListenScreen& s = show();
    auto* sound = firstChild<SoundControl>(&s);
    ASSERT_NE(sound, nullptr);
    sound->togglePanel();
    ASSERT_NE(sound->popover(), nullptr);
    auto* panel = firstChild<SoundPanel>(sound->popover());
    ASSERT_NE(panel, nullptr);
    struct Row {
        const char* preset;  // a preset's title, or "Reset"
        // Stands for two things that must agree: the dot on the sound button and whether Reset can
        // be pressed.
        bool dot;
        const char* noiseWord;
        const char* lowCut;  // the checked low-cut segment
    };
    // Each row starts from what the one before left behind. "Flat" therefore has the voice
    // settings to clear, and "Reset" follows "Music" so that there is something to reset and its
    // button is enabled.
    const Row rows[] = {
        {"Voice and two-way radio", true,  "Medium", "Voice"},
        {"Flat",                    false, "Off",    "Off"  },
        {"Music",                   true,  "Off",    "Off"  },
        {"Reset",                   false, "Off",    "Off"  },
    };
    // The starting point is the plain sound, so the dot seen in the first row comes from the
    // preset.
    EXPECT_FALSE(sound->showsDot());
    EXPECT_FALSE(panel->resetButton()->isEnabled());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preset);
        const QString name = QString::fromUtf8(row.preset);
        // Reset is a button of the panel, not an entry in the presets menu, so it takes a path of
        // its own.
        if (name == QStringLiteral("Reset")) {
            panel->resetButton()->click();
        } else {
            QAction* action = presetAction(panel, name);
            ASSERT_NE(action, nullptr);
            // Triggers the entry directly, which runs its handler without a menu having to be
            // shown.
            action->trigger();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(sound->showsDot(), row.dot);
        EXPECT_EQ(panel->resetButton()->isEnabled(), row.dot);
        EXPECT_EQ(panel->noiseWordLabel()->text(), QString::fromUtf8(row.noiseWord));
        QAbstractButton* checked = panel->lowCutGroup()->checkedButton();
        // checkedButton() is null when no segment is checked, and the next line reads its text.
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(checked->text(), QString::fromUtf8(row.lowCut));
        // The panel stays open whatever is chosen.
        EXPECT_TRUE(sound->popover()->isVisible());
    }
}

// Half a second of silent 16-bit I/Q around 145 MHz.
QString writeSilentRecording() {
    const QString data = AppPaths::support() + QStringLiteral("/silence.sigmf-data");
    // QFile does not create folders, so the one for the data has to exist before the open.
    QDir().mkpath(AppPaths::support());
    QFile file(data);
    // An EXPECT because gtest's ASSERT returns without a value, which a function that returns a
    // QString cannot do.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray zeros(2'400'000 / 2 * 4, '\0');
    file.write(zeros);
    file.close();
    SigMF::writeMeta(data, 2'400'000.0, 145'000'000.0, QDateTime::currentDateTime());
    // The replay is opened by its metadata file, not by the data file written above.
    return SigMF::metaPath(data);
}

TEST_F(ListenScreenTest, SpaceEndsAReplayWithoutAReceiver) {
    msiemu::reset();
    // The engine's device list is refreshed after the reset, and the assertion below makes sure it
    // is empty before the test goes on.
    engine->refreshDevices();
    ASSERT_TRUE(engine->devices().empty());
    // The recording lasts half a second. Looping keeps the replay going until Space ends it, so it
    // cannot run out first and make the test pass for the wrong reason.
    engine->setReplayLoops(true);
    // openIQFile returns none when it succeeds.
    ASSERT_EQ(engine->openIQFile(writeSilentRecording()), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    ListenScreen& s = show();
    PowerButton* power = s.hero()->powerButton();
    // With no receiver the button would be disabled; the running replay is what enables it, so
    // that it can be ended.
    EXPECT_TRUE(power->isEnabled());
    EXPECT_TRUE(power->isOn());
    EXPECT_EQ(s.hero()->powerCaption()->text(), QStringLiteral("Listen"));
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::none);

    // The key goes to the screen itself, not to a control that might take Space as a click.
    s.setFocus();
    pressSpace(&s);
    // The replay ends and nothing starts listening in its place.
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_FALSE(power->isOn());
    // The same facts turned round: with the replay over and no receiver there is nothing to switch
    // on, and the plug-in notice appears.
    EXPECT_FALSE(power->isEnabled());
    EXPECT_EQ(s.card()->notice(), SpectrumCard::Notice::plugIn);
    // A second press must not start the replay again or begin listening without a receiver.
    pressSpace(&s);
    EXPECT_EQ(engine->activity(), Activity::idle);
}

}  // namespace

// Cuts a widget out of a picture of the dock with 3 pixels to spare on each side, to take in a
// focus ring drawn outside the widget. Widget coordinates are used as image pixels, which holds at
// a device pixel ratio of 1.
QImage around(const QImage& dock, QWidget* dockWidget, QWidget* w) {
    const QRect r(w->mapTo(dockWidget, QPoint()), w->size());
    return dock.copy(r.adjusted(-3, -3, 3, 3));
}

// Tab walks the dock's controls in reading order (a title row's "Auto" before the slider under
// it), and each one shows that it has the focus. In the plot's corner, the camera comes before
// the zoom buttons to its right.
TEST_F(ListenScreenTest, TabWalksTheDockWithAVisibleRing) {
    ListenScreen& s = show();
    s.resize(1100, 720);
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    QCoreApplication::processEvents();
    // QApplication::focusWidget() reports the focus of the active window, and the walk below reads
    // it at each stop.
    s.activateWindow();
    auto* dock = static_cast<QWidget*>(s.dock());
    QWidget* volume = nullptr;
    for (auto* slider : dock->findChildren<DockSlider*>()) {
        // The leftmost visible slider is taken as the volume. Positions are mapped to the dock
        // because x() is relative to each slider's own parent.
        if (slider->isVisibleTo(&s)
            && (volume == nullptr
                || slider->mapTo(dock, QPoint()).x() < volume->mapTo(dock, QPoint()).x())) {
            // The track is the part of the slider that takes the focus, so the walk starts there.
            volume = slider->track();
        }
    }
    ASSERT_NE(volume, nullptr);
    // As after a Tab key: the style then draws focus frames.
    s.setAttribute(Qt::WA_KeyboardFocusChange);
    volume->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // What each stop is: its class and, for buttons, its text or tooltip.
    auto name = [](QWidget* w) {
        QString n = QString::fromLatin1(w->metaObject()->className());
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            n += QStringLiteral(" ") + b->text();
        } else if (!w->toolTip().isEmpty()) {
            // Keeps the tooltip up to its first colon: "Sound: tone, low cut and noise reduction"
            // becomes "Sound", giving "SoundControl Sound" in the list.
            n += QStringLiteral(" ") + w->toolTip().section(QLatin1Char(':'), 0, 0);
        }
        return n;
    };
    QStringList order;
    QList<QWidget*> stops;
    QList<QImage> shots;
    // Follows the real focus instead of a list of widgets. The walk ends when Tab leaves the dock
    // or no widget has the focus.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && dock->isAncestorOf(w);
         w = QApplication::focusWidget()) {
        // Ends the walk when the focus comes back to a stop already seen, or does not move;
        // otherwise it would loop for ever.
        if (stops.contains(w)) {
            break;
        }
        order << name(w);
        stops << w;
        // Taken before Tab is sent, while this stop still has the focus.
        shots << dock->grab().toImage();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        QCoreApplication::processEvents();
    }
    // One picture more than there are stops, showing the last stop after the focus has left it.
    // Nine stops give ten pictures, so shots[i + 1] exists for the last one too.
    shots << dock->grab().toImage();
    const QStringList expected = {
        QStringLiteral("DockTrack"),
        QStringLiteral("AutoBadge Auto"),
        QStringLiteral("DockTrack"),
        QStringLiteral("DockSwitch"),
        // The view widths are one exclusive group: Tab stops at the chosen one, arrows move on.
        QStringLiteral("QPushButton 2.4 MHz"),
        QStringLiteral("SoundControl Sound"),
        QStringLiteral("QPushButton Record"),
        QStringLiteral("QToolButton Recording options"),
        QStringLiteral("RoundIconButton Save this frequency"),
    };
    EXPECT_EQ(order, expected);
    for (qsizetype i = 0; i < stops.size(); ++i) {
        SCOPED_TRACE(order[i].toStdString());
        // Compares the same patch of the dock with the focus on the stop and after it has moved
        // on. Equal patches mean the focus made no visible difference.
        EXPECT_NE(around(shots[i], dock, stops[i]), around(shots[i + 1], dock, stops[i]))
            << "no focus ring";
    }

    auto* camera = firstChild<SnapshotButton>(&s)->findChild<QAbstractButton*>();
    ASSERT_NE(camera, nullptr);
    camera->setFocus(Qt::TabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(camera, &tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The tooltip identifies the zoom-in button, which has to come straight after the camera.
    EXPECT_EQ(QApplication::focusWidget()->toolTip(),
              QStringLiteral("Zoom in around the tuned frequency. You can also pinch, or scroll "
                             "with Ctrl held."));
    engine->stop();
}
