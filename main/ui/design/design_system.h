// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QObject>
#include <QPalette>

#include "core/platform/appearance_service.h"

class QApplication;
struct Theme;

// Pulls the bundled icons and fonts into the resource system (once; safe to call again).
void ensureDesignResources();

// The Fusion palette that matches a theme, so stock controls (sliders, text fields, menus,
// dialogs, check boxes) sit right next to the painted ones. Translucent text colours are
// flattened onto the ground they are drawn on.
QPalette makePalette(const Theme& theme);

// Sets up the look of the whole application: the bundled fonts, the Fusion style, the UI font,
// the current theme's palette, and dialogs placed on their windows (placeDialogsOnTheirWindows).
// No application-wide style sheet is used. Call once after the QApplication exists.
void installDesignSystem(QApplication& app);

// Applies an appearance: swaps the Theme, installs the matching palette and repaints every
// widget. Main thread.
void applyAppearance(bool dark);

class AppearanceController;

// The application's start-up call after installDesignSystem(): makes the appearance service
// (owned by the application), connects it through an AppearanceController and starts it, so the
// window follows the desktop's light or dark appearance from then on.
AppearanceController* followSystemAppearance(QApplication& app);

// Connects an AppearanceService to the application: every change it reports swaps the theme
// and the palette; palette changes that come from the desktop (not from us) are passed back to
// it as its third source.
class AppearanceController : public QObject {
    Q_OBJECT

public:
    explicit AppearanceController(AppearanceService* service, QObject* parent = nullptr);

    AppearanceService* service() const { return m_service; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppearanceService* m_service;
    // Set while we install our own palette, whose change event must not be read as the
    // desktop's.
    bool m_applying = false;
};
