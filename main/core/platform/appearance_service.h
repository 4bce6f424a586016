// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QColor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>

// Light or dark appearance, decided from (in this order) the SONDRELIX_DEBUG_APPEARANCE
// override, the desktop portal's colour-scheme setting, the palette the desktop gave the
// application, and finally light.

enum class Appearance { Light, Dark };

// The portal's colour-scheme values: 0 no preference, 1 prefer dark, 2 prefer light.
inline constexpr uint kPortalNoPreference = 0;
inline constexpr uint kPortalPreferDark = 1;
inline constexpr uint kPortalPreferLight = 2;

// The override, parsed: exactly "dark" or "light" (case-sensitive); anything else, including an
// unset variable, is no override.
std::optional<Appearance> parseAppearanceOverride(const char* value);

// A palette is dark when its window ground is darker than its window text.
bool paletteLooksDark(QColor window, QColor windowText);

// The decision itself. `portalScheme` is the portal's colour-scheme value when the portal
// answered; a value other than 1 or 2 leaves the choice to the palette.
Appearance decideAppearance(std::optional<Appearance> override, std::optional<uint> portalScheme,
                            std::optional<bool> paletteIsDark);

// Follows the desktop's appearance. Lives on the main thread.
//
// start() reads the override once; unless it forces a choice, it asks the portal on the session
// bus (org.freedesktop.portal.Settings.Read of org.freedesktop.appearance color-scheme, with a
// short time-out so a missing or slow portal never stalls start-up) and subscribes to its
// SettingChanged signal. A forced choice ignores every later change of the system.
class AppearanceService : public QObject {
    Q_OBJECT

public:
    explicit AppearanceService(QObject* parent = nullptr);
    // For tests: a given bus connection instead of the session bus.
    AppearanceService(const QDBusConnection& bus, QObject* parent = nullptr);

    void start();

    Appearance appearance() const { return m_appearance; }
    bool isDark() const { return m_appearance == Appearance::Dark; }

    // What the sources said so far (for diagnostics and tests).
    std::optional<uint> portalScheme() const { return m_portalScheme; }
    bool isForced() const { return m_override.has_value(); }

    // Time allowed for the portal's first answer.
    static constexpr int kPortalTimeoutMs = 500;

public Q_SLOTS:
    // The palette the desktop supplies (not the one the application installs itself).
    void setPaletteIsDark(std::optional<bool> dark);

Q_SIGNALS:
    void appearanceChanged(Appearance appearance);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void readPortal();
    void reevaluate();

    QDBusConnection m_bus;
    std::optional<Appearance> m_override;
    std::optional<uint> m_portalScheme;
    std::optional<bool> m_paletteIsDark;
    Appearance m_appearance = Appearance::Light;
};
