// SPDX-License-Identifier: MIT
#include "ui/settings/first_run_guide.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/diagnostics/first_run.h"
#include "core/engine/radio_engine.h"
#include "core/platform/preference_store.h"
#include "core/radio/presets.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/settings/guide_choice.h"

namespace {

// Shows a new user three pages in a stacked widget, with a progress bar above and Back, Skip and
// Continue below. The constructor builds the pages first, then calls refreshReceiver() and
// setStep(), which write to widgets the page builders have stored. From then on the engine's
// device list drives the receiver box and whether the last page's choices are enabled, while
// m_step drives the page, the bar and the buttons. Skip, Done and a choice that could be started
// all end in finish(), which stores the done mark and accepts the dialog.
const QString kNeedsReceiver = QStringLiteral("Plug in the receiver first");

// Three capsules that fill with the accent colour up to the step shown.
class GuideProgress : public QWidget {
public:
    explicit GuideProgress(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }
    // Takes a count, not an index: 1 fills the first capsule only. A count above the number of
    // steps simply fills them all.
    void setFilled(int filled) {
        m_filled = filled;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& t = themeFor(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const double gap = Space::xs;
        // Three capsules have two gaps between them. With a width of 308 and a gap of 4, each
        // capsule is (308 - 8) / 3 = 100 wide, and they start at 0, 104 and 208.
        const double w = (width() - gap * (FirstRunGuide::kSteps - 1)) / FirstRunGuide::kSteps;
        for (int i = 0; i < FirstRunGuide::kSteps; ++i) {
            p.setBrush(i < m_filled ? t.accent : t.stroke);
            // A radius of half the height makes the ends fully round.
            p.drawRoundedRect(QRectF(i * (w + gap), 0, w, height()), height() / 2.0,
                              height() / 2.0);
        }
    }

private:
    int m_filled = 1;
};

// The small indeterminate spinner beside "Waiting for the receiver…"; it turns only while shown.
class Spinner : public QWidget {
public:
    // Each tick turns the arc by 30 degrees, so a full turn takes 12 ticks of 80 ms, just under a
    // second. The modulo keeps the angle below 360 however long the wait lasts.
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // Tying the timer to the show and hide events means that refreshReceiver() only has to set the
    // visibility, and that no ticks run while another page covers this one.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(themeFor(this).textDim, 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the negative start
        // angle makes the arc turn clockwise. It spans 270 degrees and leaves a quarter open,
        // without which the turning would not show. The inset keeps the 2 wide pen inside the
        // widget.
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A rounded, faintly filled ground.
class Well : public QWidget {
public:
    explicit Well(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(themeFor(this).fill);
        p.drawRoundedRect(QRectF(rect()), Radius::medium, Radius::medium);
    }
};

// A label that wraps has a height that depends on its width, which is why fitHeight() asks the
// layout for its height at a given width.
ThemedLabel* wrapped(const QString& text, const QFont& font, TextRole role, QWidget* parent) {
    auto* label = new ThemedLabel(text, font, role, parent);
    label->setWordWrap(true);
    return label;
}

// A step's column: the title and subtitle, then whatever the step adds.
QVBoxLayout* stepColumn(QWidget* page, const QString& title, const QString& subtitle) {
    auto* v = new QVBoxLayout(page);
    // The dialog's own layout already has the outer margins; margins here would indent the pages
    // against the progress bar and the buttons.
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(static_cast<int>(Space::m));
    auto* heading = new QVBoxLayout;
    heading->setSpacing(static_cast<int>(Space::xs));
    heading->addWidget(new ThemedLabel(title, TextStyle::title2(), TextRole::Primary, page));
    heading->addWidget(wrapped(subtitle, TypeScale::body(), TextRole::Dim, page));
    v->addLayout(heading);
    return v;
}

// The symbol of a tip or a status, then a title over a wrapping text.
QHBoxLayout* symbolRow(SymbolView* symbol, QLabel* title, QLabel* text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(Space::m));
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(text);
    // The stretch gives the texts all the width the symbol leaves, so they wrap as late as
    // possible.
    row->addLayout(texts, 1);
    return row;
}

}  // namespace

// The engine is held by reference and must outlive the guide. The store may be null, in which case
// store() uses the shared one, and `open` may be empty.
FirstRunGuide::FirstRunGuide(RadioEngine& radio, OpenScreen open, int step, PreferenceStore* store,
                             QWidget* parent)
    : QDialog(parent), m_radio(radio), m_open(std::move(open)), m_store(store) {
    setWindowTitle(QStringLiteral("Getting Started"));
    setFixedWidth(kWidth);
    auto* v = new QVBoxLayout(this);
    const int pad = static_cast<int>(Space::xl);
    v->setContentsMargins(pad, pad, pad, pad);
    v->setSpacing(0);

    auto* progress = new GuideProgress(this);
    // Kept as a plain QWidget because the header does not know GuideProgress; setStep() casts it
    // back, so nothing else may be stored here.
    m_progress = progress;
    v->addWidget(progress);
    v->addSpacing(static_cast<int>(Space::l));

    m_pages = new QStackedWidget(this);
    m_pages->setMinimumHeight(280);
    // The order of these calls is the step number: setStep() uses the step as the index of the
    // page.
    m_pages->addWidget(plugInStep());
    m_pages->addWidget(antennaStep());
    m_pages->addWidget(pickStep());
    v->addWidget(m_pages);

    auto* nav = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"), this);
    // Back and Skip give up auto-default so that Return goes to the default button, Continue or
    // Done, even when one of them has the focus.
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(m_step - 1); });
    nav->addWidget(m_back);
    nav->addStretch(1);
    m_skip = new QPushButton(QStringLiteral("Skip"), this);
    m_skip->setFlat(true);
    m_skip->setAutoDefault(false);
    QPalette skipPalette = m_skip->palette();
    skipPalette.setColor(QPalette::ButtonText, themeFor(this).textDim);
    m_skip->setPalette(skipPalette);
    connect(m_skip, &QPushButton::clicked, this, &FirstRunGuide::finish);
    nav->addWidget(m_skip);
    m_next = new QPushButton(this);
    m_next->setDefault(true);
    connect(m_next, &QPushButton::clicked, this, [this] {
        // The same button is Continue on steps 0 and 1 and Done on step 2. The test matches the
        // one in setStep() that picks its text, and the two must change together.
        if (m_step >= kSteps - 1) {
            finish();
        } else {
            setStep(m_step + 1);
        }
    });
    nav->addWidget(m_next);
    v->addLayout(nav);

    // Passing the dialog as the receiver ends the connection when the guide is destroyed, although
    // the engine lives on.
    connect(&m_radio, &RadioEngine::devicesChanged, this, &FirstRunGuide::refreshReceiver);
    // The symbol of a found receiver gets its green as a fixed colour from the current theme, so
    // it has to be set again when the theme changes.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this,
            &FirstRunGuide::refreshReceiver);
    // These three calls need everything above. refreshReceiver() uses the widgets of the first
    // page and the choices of the last without null checks, setStep() uses the bar, the pages and
    // the buttons, and fitHeight() has to measure the texts that the other two fill in.
    refreshReceiver();
    setStep(step);
    fitHeight();
}

QWidget* FirstRunGuide::plugInStep() {
    auto* page = new QWidget(this);
    QVBoxLayout* v = stepColumn(
        page, QStringLiteral("Plug in your receiver"),
        QStringLiteral("Sondrelix works with USB receivers built on the Mirics MSi2500 and MSi001, "
                       "such as the RSP1 and its clones. The driver is built in, so there's "
                       "nothing else to install."));
    auto* box = new Well(page);
    auto* row = new QHBoxLayout(box);
    const int pad = static_cast<int>(Space::m);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(pad);
    m_receiverSymbol = new SymbolView(QStringLiteral("cable.connector"), 30, QSizeF(40, 40),
                                      TextRole::Dim, IconWeight::Regular, box);
    row->addWidget(m_receiverSymbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The title and the text start empty; refreshReceiver() fills them in the constructor and
    // again on each change of the device list, so the wording is kept in one place.
    m_receiverTitle = new ThemedLabel(QString(), TypeScale::headline(), TextRole::Primary, box);
    m_receiverText = wrapped(QString(), TypeScale::callout(), TextRole::Dim, box);
    texts->addWidget(m_receiverTitle);
    texts->addWidget(m_receiverText);
    row->addLayout(texts, 1);
    m_spinner = new Spinner(box);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    v->addWidget(box);
    v->addStretch(1);
    return page;
}

QWidget* FirstRunGuide::antennaStep() {
    auto* page = new QWidget(this);
    QVBoxLayout* v = stepColumn(page, QStringLiteral("Give the antenna a good spot"),
                                QStringLiteral("Reception depends more on the antenna than on "
                                               "anything in the app. A few things help a lot:"));
    struct Tip {
        const char* symbol;
        const char* title;
        const char* text;
    };
    const Tip tips[] = {
        {"arrow.up.and.down", "Get it high and near a window",
         "Every metre higher and every wall less makes weak signals clearer."},
        {"ruler",             "Match the length to what you listen to",
         "For a telescopic antenna: about 75 cm for FM radio, 60 cm for aircraft, 50 cm for "
         "marine and two-way radio."                                         },
        {"bolt.slash",        "Keep it away from chargers and screens",
         "Power supplies and monitors leak noise that shows up as hiss and stripes in the "
         "waterfall."                                                        },
    };
    // Each tip becomes a row of symbol, title and wrapping text. Another entry in the array is
    // enough to add one, since the loop takes its count from the array.
    for (const Tip& tip : tips) {
        auto* symbol = new SymbolView(QString::fromUtf8(tip.symbol), 18, QSizeF(28, 28),
                                      TextRole::Accent, IconWeight::Regular, page);
        v->addLayout(symbolRow(
            symbol,
            new ThemedLabel(QString::fromUtf8(tip.title), TypeScale::headline(), TextRole::Primary,
                            page),
            wrapped(QString::fromUtf8(tip.text), TypeScale::callout(), TextRole::Dim, page)));
    }
    v->addStretch(1);
    return page;
}

QWidget* FirstRunGuide::pickStep() {
    auto* page = new QWidget(this);
    QVBoxLayout* v = stepColumn(page, QStringLiteral("Pick something to try"),
                                QStringLiteral("You can do all of these later from the sidebar."));
    struct Choice {
        const char* symbol;
        const char* title;
        const char* subtitle;
    };
    const Choice choices[] = {
        {"radio",                         "Listen to FM radio",      "Tune in to a local station, with station names from RDS."},
        {"dot.radiowaves.left.and.right", "Scan for activity",
         "Sweep the common bands and see what's on the air near you."                                                          },
        {"airplane",                      "Watch aircraft overhead",
         "Decode the position reports planes send on 1090 MHz."                                                                },
    };
    // The position of a choice is its meaning: choose() starts FM radio for 0, the scan for 1 and
    // aircraft for anything else. Reordering the array means reordering that switch, and a fourth
    // entry also needs a larger m_choices and a new loop bound.
    for (int i = 0; i < 3; ++i) {
        auto* choice = new GuideChoice(QString::fromUtf8(choices[i].symbol),
                                       QString::fromUtf8(choices[i].title),
                                       QString::fromUtf8(choices[i].subtitle), page);
        // The index is captured by value, because the click comes long after the loop has ended.
        connect(choice, &GuideChoice::clicked, this, [this, i] { choose(i); });
        m_choices[static_cast<size_t>(i)] = choice;
        v->addWidget(choice);
    }
    v->addWidget(wrapped(QStringLiteral("Shortcuts: Ctrl+R starts and stops listening, the arrow "
                                        "keys step through channels, and Ctrl+O opens an IQ "
                                        "recording."),
                         TypeScale::caption(), TextRole::Dim, page));
    v->addStretch(1);
    return page;
}

// Negative steps become 0. A step past the end is kept in m_step but shown as the last page:
// setStep(5) shows page 2 with three capsules and Done, while step() returns 5.
void FirstRunGuide::setStep(int step) {
    m_step = std::max(0, step);
    m_pages->setCurrentIndex(std::min(m_step, kSteps - 1));
    static_cast<GuideProgress*>(m_progress)->setFilled(filledCapsules());
    m_back->setVisible(m_step >= 1);
    m_next->setText(m_step >= kSteps - 1 ? QStringLiteral("Done") : QStringLiteral("Continue"));
}

int FirstRunGuide::filledCapsules() const {
    // Step 0 fills one capsule and step 2 all three; the limit keeps larger steps at three.
    return std::min(m_step, kSteps - 1) + 1;
}

// Brings the receiver box and the choices into line with the engine's device list. It sets
// everything for both states each time, so it can run at any moment and in any order of plugging
// in and out.
void FirstRunGuide::refreshReceiver() {
    const bool found = !m_radio.devices().empty();
    const Theme& t = themeFor(this);
    m_receiverSymbol->setSymbol(found ? QStringLiteral("checkmark.circle.fill")
                                      : QStringLiteral("cable.connector"));
    m_receiverSymbol->setColor(found ? t.green : QColor());
    m_receiverTitle->setText(found ? QStringLiteral("Receiver found")
                                   : QStringLiteral("Waiting for the receiver…"));
    m_receiverText->setText(
        found ? QStringLiteral("You're ready. It's picked up automatically whenever it's "
                               "plugged in.")
              : QStringLiteral("Connect it to a USB port. A powered hub or a port on this "
                               "computer itself works best."));
    m_spinner->setVisible(!found);
    for (QWidget* choice : m_choices) {
        // The choices start the radio, so they are disabled while no receiver is listed, and the
        // tooltip gives the reason. An empty tooltip removes it again once one is found.
        choice->setEnabled(found);
        choice->setToolTip(found ? QString() : kNeedsReceiver);
    }
}

void FirstRunGuide::choose(int index) {
    // The list is asked again at the moment of the click; when it is empty nothing starts and the
    // guide stays open, with no done mark stored.
    if (m_radio.devices().empty()) {
        return;
    }
    switch (index) {
        case 0:
            // The lookup can give null. Listening then starts without a preset being chosen first,
            // and the listening screen opens all the same.
            if (const ListenPreset* fm = Presets::byID(QStringLiteral("fm"))) {
                m_radio.choose(*fm);
            }
            m_radio.listen();
            openScreen(Screen::of(Screen::Kind::listen));
            break;
        case 1:
            m_radio.startScan();
            openScreen(Screen::of(Screen::Kind::scanner));
            break;
        default:
            m_radio.startAircraft();
            openScreen(Screen::of(Screen::Kind::aircraft));
            break;
    }
    // Comes last, so the radio has been told to start and the screen has been asked for before the
    // guide closes.
    finish();
}

void FirstRunGuide::openScreen(const Screen& screen) {
    // Calling an empty std::function throws, so a guide made without a screen opener just skips
    // this step.
    if (m_open) {
        m_open(screen);
    }
}

// Closing the guide with Escape or from its title bar does not come through here, so it stores no
// mark.
void FirstRunGuide::finish() {
    FirstRun::markDone(store());
    accept();
}

PreferenceStore& FirstRunGuide::store() const {
    return m_store ? *m_store : PreferenceStore::shared();
}

void FirstRunGuide::fitHeight() {
    // The wrapping texts decide the height at the sheet's fixed width.
    const int height = layout()->totalHeightForWidth(kWidth);
    // Sets the least height as well as the current one, so the dialog can be made taller but not
    // so low that texts are cut off.
    setMinimumHeight(height);
    resize(kWidth, height);
}
