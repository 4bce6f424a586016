// SPDX-License-Identifier: MIT
#include "ui/design/theme.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <utility>

#include <QVariant>
#include <QWidget>

namespace {

// Builds the light and the dark colour set once each and picks the one to draw with. A single flag
// names the current set; changing it emits a signal, so that holders of copied colours can fetch
// them again. A widget's theme is found by walking up its parents for a forced choice, with the
// current set as the fallback. The remaining functions look up band colours and work out alpha.
QColor rgba(int r, int g, int b, double alpha) {
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// The scope ground is a fixed sRGB colour in both appearances.
QColor scopeColor() {
    return QColor::fromRgbF(0.055f, 0.063f, 0.082f, 1.0f);
}

// Shades chosen to stand in for the desktop's semantic colours; the accent is the app's own teal.
Theme makeLight() {
    Theme t;
    t.isDark = false;
    t.ink = QColor(0xec, 0xec, 0xec);
    t.sidebar = QColor(0xe2, 0xe2, 0xe5);
    t.card = QColor(0xff, 0xff, 0xff);
    // Copies the value assigned just above, so card must be set first; the same holds for accent
    // and teal below.
    t.cardRaised = t.card;
    t.scope = scopeColor();
    t.stroke = rgba(0, 0, 0, 0.10);
    t.fill = rgba(0, 0, 0, 0.045);
    t.textPrimary = rgba(0, 0, 0, 0.85);
    t.textDim = rgba(0, 0, 0, 0.50);
    t.textFaint = rgba(0, 0, 0, 0.26);
    t.teal = QColor(0x0f, 0x9d, 0x9a);
    t.accent = t.teal;
    t.prominent = QColor(0x0b, 0x7f, 0x7c);  // white on it: 4.8 : 1
    t.onAccent = QColor(0xff, 0xff, 0xff);
    t.blue = QColor(0x00, 0x7a, 0xff);
    t.amber = QColor(0xff, 0x95, 0x00);
    t.red = QColor(0xff, 0x3b, 0x30);
    t.violet = QColor(0xaf, 0x52, 0xde);
    t.green = QColor(0x34, 0xc7, 0x59);
    t.pink = QColor(0xff, 0x2d, 0x55);
    t.brown = QColor(0xa2, 0x84, 0x5e);
    t.systemTeal = QColor(0x30, 0xb0, 0xc7);
    return t;
}

Theme makeDark() {
    Theme t;
    t.isDark = true;
    t.ink = QColor(0x1f, 0x1f, 0x21);
    t.sidebar = QColor(0x29, 0x29, 0x2c);
    t.card = QColor(0x16, 0x16, 0x18);
    t.cardRaised = t.card;
    t.scope = scopeColor();
    t.stroke = rgba(255, 255, 255, 0.10);
    t.fill = rgba(255, 255, 255, 0.045);
    t.textPrimary = rgba(255, 255, 255, 0.85);
    t.textDim = rgba(255, 255, 255, 0.55);
    t.textFaint = rgba(255, 255, 255, 0.25);
    t.teal = QColor(0x2e, 0xc4, 0xb6);
    t.accent = t.teal;
    t.prominent = t.teal;
    t.onAccent = QColor(0x06, 0x2a, 0x27);  // on the teal: 7.1 : 1
    t.blue = QColor(0x0a, 0x84, 0xff);
    t.amber = QColor(0xff, 0x9f, 0x0a);
    t.red = QColor(0xff, 0x45, 0x3a);
    t.violet = QColor(0xbf, 0x5a, 0xf2);
    t.green = QColor(0x30, 0xd1, 0x58);
    t.pink = QColor(0xff, 0x37, 0x5f);
    t.brown = QColor(0xac, 0x8e, 0x68);
    t.systemTeal = QColor(0x40, 0xc8, 0xe0);
    return t;
}

std::atomic<bool> g_dark{false};

}  // namespace

const Theme& Theme::light() {
    static const Theme theme = makeLight();
    return theme;
}

const Theme& Theme::dark() {
    static const Theme theme = makeDark();
    return theme;
}

const Theme& Theme::current() {
    // Relaxed order is enough because the flag guards no other data: both themes are constant and
    // are built by thread-safe static initialisation.
    return g_dark.load(std::memory_order_relaxed) ? dark() : light();
}

void Theme::setCurrent(bool dark) {
    // exchange() stores the new value and returns the old one in a single step, so setting the
    // same appearance twice emits nothing. The flag has already changed when the signal goes out,
    // so slots that call current() get the new theme.
    if (g_dark.exchange(dark) != dark) {
        Q_EMIT ThemeNotifier::instance()->changed();
    }
}

// The table holds pointers to members, not colours, so the same rows serve both themes: "air"
// gives the blue of whichever theme this is called on.
QColor Theme::color(QStringView bandId) const {
    // Bands that share a service share a colour: business radio pink, amateur bands green.
    const std::array<std::pair<const char16_t*, QColor Theme::*>, 10> table{
        {
         {u"fm", &Theme::violet},
         {u"air", &Theme::blue},
         {u"marine", &Theme::systemTeal},
         {u"pmr", &Theme::amber},
         {u"vhfbiz", &Theme::pink},
         {u"uhfbiz", &Theme::pink},
         {u"ham2m", &Theme::green},
         {u"ham70", &Theme::green},
         {u"hamhf", &Theme::green},
         {u"sw", &Theme::brown},
         }
    };
    for (const auto& [id, member] : table) {
        if (bandId == QStringView(id)) {
            return this->*member;
        }
    }
    return teal;
}

namespace {
const char* const kForcedThemeProperty = "sondrelixForcedTheme";
}

const Theme& themeFor(const QWidget* widget) {
    // The nearest forced object wins, since the walk starts at the widget itself and goes
    // outwards. A null widget skips the loop and gets the current theme.
    for (const QObject* o = widget; o != nullptr; o = o->parent()) {
        // The forced theme is a dynamic property. property() would first search every declared
        // property of the whole class chain by name, for each ancestor on every paint, so the
        // few dynamic names are looked at instead.
        const QList<QByteArray> names = o->dynamicPropertyNames();
        if (std::any_of(names.begin(), names.end(),
                        [](const QByteArray& name) { return name == kForcedThemeProperty; })) {
            const QVariant forced = o->property(kForcedThemeProperty);
            if (forced.isValid()) {
                return forced.toBool() ? Theme::dark() : Theme::light();
            }
        }
        // Stops at the window, after the window's own property was looked at. A dialog whose
        // parent lies in a forced subtree therefore does not take over that theme.
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) {
            break;
        }
    }
    return Theme::current();
}

QColor withOpacity(QColor color, double opacity) {
    // Multiplies and does not replace: a colour with alpha 0.85 at opacity 0.5 ends at 0.425.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor flatten(QColor over, QColor ground) {
    const double a = over.alphaF();
    // Weights each channel by the upper colour's alpha: black at 0.85 over white gives 0 * 0.85 +
    // 1 * 0.15 = 0.15, a dark grey. The ground's own alpha is not read, so it has to be opaque.
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1.0 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(over.redF(), ground.redF())),
                            static_cast<float>(mix(over.greenF(), ground.greenF())),
                            static_cast<float>(mix(over.blueF(), ground.blueF())), 1.0f);
}

ThemeNotifier* ThemeNotifier::instance() {
    static ThemeNotifier* notifier = new ThemeNotifier;  // lives as long as the process
    return notifier;
}
