// SPDX-License-Identifier: MIT
// Component gallery: lays out every shared control of the design system, then renders the page
// in the light and the dark theme at device-pixel ratios 1 and 2, plus a sheet of every symbol,
// as PNG files. Runs offscreen.
//
//     sondrelix_gallery [output-folder]      (default: ./gallery)
#include <cstdio>
#include <limits>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "ui/design/buttons.h"
#include "ui/design/card.h"
#include "ui/design/design_system.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/hero_frequency.h"
#include "ui/design/icon_tile.h"
#include "ui/design/icons.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/layouts.h"
#include "ui/design/live_dot.h"
#include "ui/design/popover.h"
#include "ui/design/recording_dot.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/search_field.h"
#include "ui/design/signal_meter.h"
#include "ui/design/symbol_table.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Builds one page of sample controls, a sheet of symbols, an open text field and a popover, then
// draws each into image files. main() sets up the platform, the design system and a radio engine,
// calls buildPage() once, and for each theme switches the appearance, lets Qt deliver its events
// and hands the same widgets to save(). Controls are created without a parent and get one when
// their layout is attached to a widget; section() does this for a body layout by placing it under
// a headline in a new box. Order matters in main(): theme and frequency are set before the page
// that reads them is built.
QWidget* section(const QString& title, QLayout* body) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::xs));
    column->addWidget(new ThemedLabel(title, TypeScale::headline(), TextRole::Primary));
    column->addLayout(body);
    return box;
}

// A stand-in for a plot on the scope ground, reaching into a padding-0 card's corners.
class ScopeBlock : public QWidget {
public:
    // Taller than the text card beside it, which hugs its content at the top of the row.
    ScopeBlock() { setMinimumHeight(120); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The ground follows the current theme at each paint, while the trace below always takes
        // the teal of the dark theme.
        p.fillRect(rect(), Theme::current().scope);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::dark().teal, 1.5);
        p.setPen(pen);
        QPolygonF trace;
        for (int x = 0; x <= width(); x += 4) {
            // Runs from 0 to 1 across the widget. The lower bound of 1 avoids 0 / 0 at x = 0 when
            // the width is still zero.
            const double t = double(x) / std::max(1, width());
            // A bell curve centred in the middle and 55 high. One twelfth of the width to either
            // side it has dropped to 55 / e, about 20.
            const double peak = std::exp(-std::pow((t - 0.5) * 12, 2)) * 55;
            // y grows downwards, so heights are subtracted. The base line lies 20 above the bottom
            // with a ripple of up to 4, so the trace needs at most 79 of the minimum height of
            // 120.
            trace << QPointF(x, height() - 20 - peak - 4 * std::sin(x * 0.7));
        }
        p.drawPolyline(trace);
    }
};

// The page has no parent, so the caller owns it and everything placed inside. Accent colours such
// as t.violet are read from the theme that is current during this call, not on each repaint, so
// the appearance has to be applied first.
QWidget* buildPage(RadioEngine& engine) {
    const Theme& t = Theme::current();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    // A plain QWidget that is a child paints no ground of its own by default; this makes the page
    // fill itself from its palette wherever it is rendered.
    page->setAutoFillBackground(true);
    auto* root = new QVBoxLayout(page);
    root->setContentsMargins(24, 20, 24, 24);
    root->setSpacing(int(Space::l));

    // Header with its detail: the hero read-out in the numbers face.
    ScreenHeader::Fields fields;
    fields.symbol = QStringLiteral("radio");
    fields.color = t.violet;
    fields.title = QStringLiteral("FM Radio");
    fields.subtitle = QStringLiteral("Music and talk stations · 104.9 MHz · 1,234 heard today");
    fields.info = QStringLiteral("Wide FM broadcast stations with RDS names and radio text.");
    fields.actionCaption = QStringLiteral("Listen");
    auto* header = new ScreenHeader(fields);
    auto* hero = new QWidget;
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(0, 0, 0, 0);
    heroRow->setSpacing(int(Space::s));
    heroRow->addWidget(new IconTile(QStringLiteral("radio"), t.violet, TileSize::Large));
    // The read-out at 104.9 MHz with a meter and the live dots beneath it.
    auto* digits = new QVBoxLayout;
    digits->setSpacing(int(Space::xxs));
    digits->addWidget(new HeroFrequency(engine));
    auto* meters = new QHBoxLayout;
    meters->setSpacing(int(Space::s));
    for (float snr : {35.0f, 14.0f}) {
        auto* meter = new SignalMeter;
        meter->setSnr(snr);
        meters->addWidget(meter, 0, Qt::AlignVCenter);
    }
    auto* narrow = new SignalMeter(nullptr, 10);
    // NaN shows how the meter looks without a usable reading, next to the two meters with real
    // values.
    narrow->setSnr(std::numeric_limits<float>::quiet_NaN());
    meters->addWidget(narrow, 0, Qt::AlignVCenter);
    for (const QColor& c : {t.blue, t.teal, t.red}) {
        meters->addWidget(new LiveDot(c), 0, Qt::AlignVCenter);
    }
    meters->addStretch(1);
    digits->addLayout(meters);
    heroRow->addLayout(digits);
    heroRow->addStretch(1);
    auto* powers = new QVBoxLayout;
    powers->addWidget(new PowerButton(false), 0, Qt::AlignHCenter);
    powers->addWidget(new MicroLabel(QStringLiteral("Listen")), 0, Qt::AlignHCenter);
    heroRow->addLayout(powers);
    auto* running = new QVBoxLayout;
    running->addWidget(new PowerButton(true), 0, Qt::AlignHCenter);
    running->addWidget(new MicroLabel(QStringLiteral("Stop")), 0, Qt::AlignHCenter);
    heroRow->addLayout(running);
    header->setDetail(hero);
    root->addWidget(header);

    // Chips and pills in a flowing row.
    auto* chips = new FlowRow;
    chips->addWidget(new Chip(QStringLiteral("FM Radio"), QStringLiteral("radio"), t.violet, true));
    chips->addWidget(
        new Chip(QStringLiteral("Aircraft"), QStringLiteral("airplane"), t.blue, false));
    chips->addWidget(
        new Chip(QStringLiteral("Marine"), QStringLiteral("ferry"), t.systemTeal, true));
    // A hidden chip between two shown ones leaves no gap.
    auto* hiddenChip = new Chip(QStringLiteral("Hidden"), QStringLiteral("bell"), t.amber, false);
    chips->addWidget(hiddenChip);
    // An explicit hide() outlasts the show() of the parent, so the chip stays hidden when main()
    // shows the page and the row has to lay out around it.
    hiddenChip->hide();
    chips->addWidget(new Chip(QStringLiteral("Two-way radio (VHF)"),
                              QStringLiteral("person.2.wave.2"), t.pink, false));
    chips->addWidget(new Chip(QStringLiteral("Shortwave"), QStringLiteral("globe.europe.africa"),
                              t.brown, false));
    chips->addWidget(
        new PillButton(QStringLiteral("Scan"), QStringLiteral("dot.radiowaves.up.forward")));
    chips->addWidget(
        new PillButton(QStringLiteral("Share…"), QStringLiteral("square.and.arrow.up")));
    chips->addWidget(new PillButton(QStringLiteral("Plain pill")));
    root->addWidget(section(QStringLiteral("Chips and pills"), chips));

    // Buttons and indicators.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(int(Space::s));
    buttons->addWidget(new RoundIconButton(QStringLiteral("star"), std::nullopt, false,
                                           QStringLiteral("Bookmark")));
    buttons->addWidget(new RoundIconButton(QStringLiteral("camera"), std::nullopt, true,
                                           QStringLiteral("Snapshot")));
    buttons->addWidget(new RoundIconButton(QStringLiteral("record.circle"), t.red, false,
                                           QStringLiteral("Record")));
    auto* disabled =
        new RoundIconButton(QStringLiteral("trash"), std::nullopt, false, QStringLiteral("Delete"));
    // Disabled here so that the pictures also hold the unavailable look, next to the enabled
    // buttons of the same kind.
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addWidget(new RecordingDot, 0, Qt::AlignVCenter);
    buttons->addWidget(new InfoButton(QStringLiteral("Info"), QStringLiteral("Explanation")), 0,
                       Qt::AlignVCenter);
    auto* prominent =
        new ActionButton(QStringLiteral("Start scan"), QStringLiteral("play.fill"), true);
    buttons->addWidget(prominent, 0, Qt::AlignVCenter);
    buttons->addWidget(new ActionButton(QStringLiteral("Stop"), QStringLiteral("stop.fill"), false),
                       0, Qt::AlignVCenter);
    auto* unavailable =
        new ActionButton(QStringLiteral("Record"), QStringLiteral("record.circle"), true);
    unavailable->setEnabled(false);
    buttons->addWidget(unavailable, 0, Qt::AlignVCenter);
    for (TileSize size : {TileSize::Inline, TileSize::Regular, TileSize::Large}) {
        buttons->addWidget(new IconTile(QStringLiteral("airplane"), t.blue, size), 0,
                           Qt::AlignVCenter);
    }
    // This field stays empty and shows its placeholder; the next one is given text. Both have
    // stretch 1 and share the width that the fixed controls leave over.
    buttons->addWidget(new SearchField(QStringLiteral("Search recordings")), 1, Qt::AlignVCenter);
    auto* typed = new SearchField(QStringLiteral("Search recordings"));
    typed->setBoundText(QStringLiteral("marine"));
    buttons->addWidget(typed, 1, Qt::AlignVCenter);
    root->addWidget(section(QStringLiteral("Buttons, tiles and fields"), buttons));

    // Cards side by side (split columns): text card and a padding-0 plot card.
    auto* splitHost = new QWidget;
    auto* split = new SplitColumns(300, 280, 360);
    // Installed before the cards are added, so they become children of this host as soon as they
    // enter the layout.
    splitHost->setLayout(split);
    auto* textCard = new Card;
    auto* textBody = new QWidget;
    auto* textColumn = new QVBoxLayout(textBody);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(int(Space::xxs));
    textColumn->addWidget(new MicroLabel(QStringLiteral("RECEPTION")));
    textColumn->addWidget(new ThemedLabel(QStringLiteral("Strong signal · −42.5 dBFS"),
                                          TypeScale::number(), TextRole::Primary));
    textColumn->addWidget(new ThemedLabel(
        QStringLiteral("Cards group content on a faint ground with a hairline edge."),
        TypeScale::callout(), TextRole::Dim));
    textCard->setContent(textBody);
    auto* plotCard = new Card(0);
    plotCard->setContent(new ScopeBlock);
    forceTheme(plotCard, true);  // plots stay dark in either appearance
    split->addWidget(textCard);
    split->addWidget(plotCard);
    // section() accepts only a layout, and the split columns already belong to a host widget, so
    // an empty layout is passed as the body.
    root->addWidget(section(QStringLiteral("Cards in split columns"), new QVBoxLayout));
    // Reaches the section just added, through the last item of the page, and appends the host to
    // its column. This must directly follow the line above: with another item added in between,
    // the cards would end up in the wrong place.
    root->itemAt(root->count() - 1)->widget()->layout()->addWidget(splitHost);

    // Dock and empty state.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(int(Space::m));
    auto* dock = new Card(Space::m);
    auto* dockBody = new QWidget;
    auto* dockRow = new QHBoxLayout(dockBody);
    dockRow->setContentsMargins(0, 0, 0, 0);
    dockRow->setSpacing(int(Space::l));
    auto* volume = new DockSlider(QStringLiteral("Volume"), QStringLiteral("speaker.fill"),
                                  QStringLiteral("speaker.wave.3.fill"), 0, 1);
    volume->setValue(0.7);
    auto* gain = new DockSlider(QStringLiteral("Sensitivity"), QStringLiteral("minus"),
                                QStringLiteral("plus"), 0, 59, 140, true);
    gain->setValue(30);
    dockRow->addWidget(volume);
    dockRow->addWidget(gain);
    dockRow->addWidget(new DockToggle(QStringLiteral("Noise reduction"), true));
    dockRow->addStretch(1);
    dockRow->addWidget(new RoundIconButton(QStringLiteral("star"), std::nullopt, false,
                                           QStringLiteral("Bookmark")),
                       0, Qt::AlignVCenter);
    dock->setContent(dockBody);
    // The dock and a list in the fixed snapshot form of Scroll: full width, cut off below.
    auto* scrolled = new QWidget;
    auto* scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 0);
    scrolledColumn->setSpacing(int(Space::s));
    scrolledColumn->addWidget(dock);
    auto* list = new Card;
    auto* listBody = new QWidget;
    auto* listColumn = new QVBoxLayout(listBody);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(int(Space::xs));
    listColumn->addWidget(new MicroLabel(QStringLiteral("SNAPSHOT SCROLL · CUT OFF BELOW")));
    for (const char* line : {"104.9 MHz · Wide FM · 3 min", "118.275 MHz · AM · 12 s",
                             "156.800 MHz · Narrow FM · 40 s", "446.006 MHz · Narrow FM · 8 s"}) {
        listColumn->addWidget(
            new ThemedLabel(QString::fromUtf8(line), TypeScale::body(), TextRole::Primary));
    }
    list->setContent(listBody);
    scrolledColumn->addWidget(list);
    scrolledColumn->addStretch(1);
    // The variable exists only while the next line constructs its Scroll. Keep the construction
    // between the two calls, since a Scroll created later no longer sees the variable.
    qputenv("SONDRELIX_SNAPSHOT", "");
    auto* snapshot = new Scroll(scrolled);
    qunsetenv("SONDRELIX_SNAPSHOT");
    // Lower than the dock and the list together need, so the cut at the bottom edge is visible.
    snapshot->setFixedHeight(200);
    // Stretch 3 here against 2 for the empty state divides the row at about three fifths of the
    // width. Both are aligned to the top, so the shorter one is not pulled to the height of the
    // other.
    lower->addWidget(snapshot, 3, Qt::AlignTop);
    auto* emptyCard = new Card;
    emptyCard->setContent(new EmptyState(
        QStringLiteral("waveform"), QStringLiteral("No recordings yet"),
        QStringLiteral("Clips you record while listening appear here, newest first.")));
    lower->addWidget(emptyCard, 2, Qt::AlignTop);
    root->addLayout(lower);
    // Takes up the spare height, so the sections keep their natural size at the top of the page.
    root->addStretch(1);
    return page;
}

// Every symbol with its name, in a grid.
class SymbolSheet : public QWidget {
public:
    // 11 columns of 92 plus a margin of 16 on both sides give a width of 1044. The height follows
    // the number of symbols, so a longer table makes the sheet taller instead of running off its
    // end.
    SymbolSheet() { setFixedSize(kColumns * kCellW + 32, rows() * kCellH + 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& t = Theme::current();
        QPainter p(this);
        p.fillRect(rect(), t.ink);
        int i = 0;
        for (const SymbolEntry& entry : symbolTable()) {
            // Fills the grid row by row. Entry 12 lands in column 1 of row 1, at x = 16 + 92 = 108
            // and y = 16 + 64 = 80.
            const int x = 16 + (i % kColumns) * kCellW;
            const int y = 16 + (i / kColumns) * kCellH;
            // Built from pointer and length, so the conversion does not depend on a terminating
            // zero behind the name.
            const QString name =
                QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
            // Centres the 24 wide symbol in its cell: (92 - 24) / 2 = 34 from the left edge.
            Icons::paint(p, QRectF(x + (kCellW - 24) / 2, y + 4, 24, 24), name, t.textPrimary);
            p.setFont(TypeScale::micro());
            p.setPen(t.textDim);
            // Symbol names such as "dot.radiowaves.up.forward" have no spaces, so wrapping at
            // words could not keep a long one within its cell.
            p.drawText(QRectF(x + 2, y + 32, kCellW - 4, 28),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, name);
            ++i;
        }
    }

private:
    static constexpr int kColumns = 11, kCellW = 92, kCellH = 64;
    // Division rounded up, so a part-filled last row still counts: 22 symbols need (22 + 10) / 11
    // = 2 rows, 23 need 3.
    static int rows() { return int((symbolTable().size() + kColumns - 1) / kColumns); }
};

bool save(QWidget* widget, double dpr, const QString& path) {
    // The image is sized in device pixels: a page of 1000 by 760 becomes 2000 by 1520 at ratio 2.
    QImage image(widget->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    // Has to be set before rendering. The painter then keeps working in the widget's own
    // coordinates while text and lines are drawn at the full resolution.
    image.setDevicePixelRatio(dpr);
    // A new QImage holds uninitialised memory, so whatever the widget leaves unpainted would
    // otherwise show random pixels.
    image.fill(Theme::current().ink);
    widget->render(&image);
    // A 1:1 crop of the controls at 2x, to inspect hairlines and glyph edges.
    if (dpr == 2.0 && widget->objectName() == QLatin1String("page")) {
        QString detail = path;
        // Relies on the "@2x.png" ending that main() gives the page at this ratio. With another
        // ending the name would stay unchanged, and the full image saved below would overwrite the
        // crop.
        detail.replace(QStringLiteral("@2x.png"), QStringLiteral("@2x-detail.png"));
        // copy() counts device pixels, so this covers an area of 500 by 150 in page coordinates,
        // starting at y = 190.
        image.copy(QRect(0, 380, 1000, 300)).save(detail);
    }
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so this must come first. A
    // platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    // Creates missing parent folders as well and also succeeds when the folder already exists, so
    // repeated runs can use the same one.
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return 1;
    }
    installDesignSystem(app);
    // Switched off before any dot is built, so the pictures do not depend on the moment they are
    // taken.
    RecordingDot::setAnimationsEnabled(false);

    // One page for both themes: the second render is the run-time switch at work.
    RadioEngine::Environment environment;
    environment.audioBackend = std::make_unique<NullAudioBackend>();
    environment.startPlugMonitor = false;
    environment.ringFloats = size_t{1} << 16;
    RadioEngine engine(std::move(environment));
    // Set before the read-outs are created, as both the page and the separate typing field display
    // this engine's frequency.
    engine.setFrequency(104'900'000);

    // Starts in light, because buildPage() picks its accent colours from the current theme.
    applyAppearance(false);
    QWidget* page = buildPage(engine);
    // save() takes the image size from the widget, so this fixes the dimensions of the page
    // pictures. The detail crop in save() also counts on this layout.
    page->resize(1000, 760);
    page->show();
    // The read-out with its text field open, as after a click, emptied to show its placeholder.
    HeroFrequency typing(engine);
    typing.setAutoFillBackground(true);
    typing.show();
    typing.beginEditing();
    typing.field()->clear();
    // Done last, so the size hint is taken with the text field open.
    typing.resize(typing.sizeHint());
    SymbolSheet sheet;
    sheet.show();
    // A popover with a field and a caption, opened above a button of the page.
    auto* anchor = page->findChild<PillButton*>();
    auto* popover = new Popover(anchor, PopoverEdge::above);  // dies with the page
    auto* popoverBody = new QWidget;
    auto* popoverColumn = new QVBoxLayout(popoverBody);
    popoverColumn->setContentsMargins(0, 0, 0, 0);
    popoverColumn->setSpacing(int(Space::xs));
    popoverColumn->addWidget(
        new ThemedLabel(QStringLiteral("Popover"), TypeScale::headline(), TextRole::Primary));
    popoverColumn->addWidget(new SearchField(QStringLiteral("Search recordings")));
    popoverColumn->addWidget(
        new ThemedLabel(QStringLiteral("Escape closes it."), TypeScale::caption(), TextRole::Dim));
    popover->setContent(popoverBody);
    popover->open();
    // Lets the pending layout, show and paint events run, so the widgets have their final geometry
    // before the first picture.
    QApplication::processEvents();

    bool ok = true;
    for (bool dark : {false, true}) {
        applyAppearance(dark);
        // Updates that the theme switch has posted are delivered here; rendering straight away
        // could still catch the old look.
        QApplication::processEvents();
        const QString name = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (double dpr : {1.0, 2.0}) {
            ok &= save(page, dpr,
                       QStringLiteral("%1/gallery-%2@%3x.png").arg(out, name).arg(int(dpr)));
        }
        ok &= save(&sheet, 2.0, QStringLiteral("%1/symbols-%2@2x.png").arg(out, name));
        ok &= save(&typing, 2.0, QStringLiteral("%1/typing-%2@2x.png").arg(out, name));
        ok &= save(popover, 2.0, QStringLiteral("%1/popover-%2@2x.png").arg(out, name));
    }
    // The page is a plain heap object without a parent, so it is freed by hand. This happens while
    // the engine its read-out was built on and the application both still exist; the local widgets
    // go after it, in reverse order of declaration and still ahead of the engine.
    delete page;
    return ok ? 0 : 1;
}
