// SPDX-License-Identifier: MIT
#include "ui/design/design_system.h"

#include <QApplication>
#include <QEvent>
#include <QStyleFactory>
#include <QWidget>

#include "ui/design/paint_util.h"
#include "ui/design/sheet_placement.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

// Turns a Theme into the application's QPalette and keeps the two in step as the appearance
// changes. installDesignSystem() sets up resources, fonts and style, then applies the current
// theme. After that, followSystemAppearance() ties an AppearanceService to a controller: the
// service's signal leads to applyAppearance(), while palette changes from elsewhere are reported
// back to the service. Two flags mark the palette changes made here, so that they are not reported
// as outside ones. forceTheme() gives a single widget a palette built the same way, whatever the
// application uses.
QPalette makePalette(const Theme& t) {
    const QColor window = t.ink;
    const QColor base = t.card;
    const QColor text = flatten(t.textPrimary, base);
    // The same text colour is flattened once per ground, because WindowText lies on the window and
    // Text on the card colour.
    const QColor windowText = flatten(t.textPrimary, window);
    const QColor dimText = flatten(t.textDim, window);
    const QColor faintText = flatten(t.textFaint, window);
    const QColor button = t.isDark ? QColor(0x3a, 0x3a, 0x3d) : QColor(0xff, 0xff, 0xff);
    const QColor stroke =
        flatten(t.isDark ? withOpacity(Qt::white, 0.18) : withOpacity(Qt::black, 0.2), window);

    QPalette p;
    // Active and Inactive get the same colours, so a window that loses the focus does not change
    // its look. Disabled is filled in separately below.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, windowText);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, flatten(t.fill, base));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, flatten(t.textFaint, base));
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, windowText);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, t.accent);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, t.isDark ? QColor(0x2c, 0x2c, 0x2f) : base);
        p.setColor(group, QPalette::ToolTipText, windowText);
        p.setColor(group, QPalette::Link, t.accent);
        p.setColor(group, QPalette::LinkVisited, t.accent);
        // Fusion derives bevels from these; keep them close to the hairline colour.
        p.setColor(group, QPalette::Light, t.isDark ? button.lighter(130) : Qt::white);
        p.setColor(group, QPalette::Midlight,
                   t.isDark ? button.lighter(115) : QColor(0xf4, 0xf4, 0xf4));
        p.setColor(group, QPalette::Mid, stroke);
        p.setColor(group, QPalette::Dark, stroke.darker(t.isDark ? 120 : 110));
        p.setColor(group, QPalette::Shadow, t.isDark ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80));
    }
    p.setColor(QPalette::Inactive, QPalette::Highlight, t.accent);
    // Disabled: the same grounds with faint text.
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, base);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, faintText);
    p.setColor(QPalette::Disabled, QPalette::Text, faintText);
    // A disabled button's label lies on the button's face, not on the window.
    p.setColor(QPalette::Disabled, QPalette::ButtonText,
               t.isDark ? disabledButtonLabel(t) : faintText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, faintText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, dimText);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, window);
    // Read back from the Active group, so this has to stay after the loop that fills it.
    p.setColor(QPalette::Disabled, QPalette::Light, p.color(QPalette::Active, QPalette::Light));
    p.setColor(QPalette::Disabled, QPalette::Mid, stroke);
    p.setColor(QPalette::Disabled, QPalette::Dark, stroke);
    return p;
}

namespace {
// True only while applyAppearance() sets the application palette. It is file-wide because
// applyAppearance() is also called without a controller, as in installDesignSystem().
bool g_applyingPalette = false;
}

// The theme is switched first, since the palette is built from Theme::current() and the repaints
// asked for at the end must find the new theme.
void applyAppearance(bool dark) {
    Theme::setCurrent(dark);
    g_applyingPalette = true;
    QApplication::setPalette(makePalette(Theme::current()));
    g_applyingPalette = false;
    // A widget with a style sheet of its own holds the palette it was polished with, which the
    // application palette no longer reaches; setting the same sheet again polishes it afresh.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->styleSheet().isEmpty()) {
            widget->setStyleSheet(widget->styleSheet());
        }
    }
    // Painted widgets read the theme at paint time; a palette change alone does not reach a
    // widget whose own palette was set, so every widget is asked to repaint.
    for (QWidget* widget : QApplication::allWidgets()) {
        widget->update();
    }
}

void installDesignSystem(QApplication& app) {
    ensureDesignResources();
    registerBundledFonts();
    // create() returns null when the style is not available; the application then keeps the style
    // it has. setStyle() takes ownership of the object.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    app.setFont(TypeScale::body());
    // Passes the current theme's own darkness, so this does not switch the theme but brings
    // palette and widgets in line with it.
    applyAppearance(Theme::current().isDark);
    placeDialogsOnTheirWindows(app);
}

AppearanceController::AppearanceController(AppearanceService* service, QObject* parent)
    : QObject(parent), m_service(service) {
    connect(service, &AppearanceService::appearanceChanged, this, [this](Appearance appearance) {
        // Spans the whole of applyAppearance(), including the style sheet pass, where
        // g_applyingPalette is already false again.
        m_applying = true;
        applyAppearance(appearance == Appearance::Dark);
        m_applying = false;
    });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A filter on the application object sees the events of every object in the main thread,
        // hence the check of `watched` in eventFilter().
        app->installEventFilter(this);
    }
}

// Judges by window and text colour whether a palette set from outside is dark and tells the
// service. The event itself is passed on, not consumed.
bool AppearanceController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange
        && !m_applying && !g_applyingPalette) {
        const QPalette palette = QGuiApplication::palette();
        m_service->setPaletteIsDark(
            paletteLooksDark(palette.color(QPalette::Window), palette.color(QPalette::WindowText)));
    }
    return QObject::eventFilter(watched, event);
}

AppearanceController* followSystemAppearance(QApplication& app) {
    auto* service = new AppearanceService(&app);
    auto* controller = new AppearanceController(service, &app);
    // Started only after the controller has connected, so that a change signalled during start()
    // is not missed. Both objects are children of the application and go with it.
    service->start();
    return controller;
}

void forceTheme(QWidget* widget, std::optional<bool> dark) {
    if (widget == nullptr) {
        return;
    }
    // Tests whether a value is given, not what it is: false forces the light theme, and only an
    // empty optional lifts the forcing.
    if (dark) {
        widget->setProperty("sondrelixForcedTheme", *dark);
        widget->setPalette(makePalette(*dark ? Theme::dark() : Theme::light()));
    } else {
        // An invalid QVariant removes the dynamic property, and the default palette below lets the
        // widget inherit its colours again.
        widget->setProperty("sondrelixForcedTheme", QVariant());
        widget->setPalette(QPalette());
    }
    // Labels hold their colour in their palette; let them pick the subtree's theme up.
    Q_EMIT ThemeNotifier::instance()->changed();
    widget->update();
}
