// SPDX-License-Identifier: MIT
#include "appearance_service.h"

#include <cstring>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

namespace {

// Combines up to three inputs (override, portal scheme, palette) into one cached appearance and
// signals when it changes. start() gathers the inputs and announces the first result. After that,
// portal signals and setPaletteIsDark() each replace one input and go through reevaluate(), which
// emits only on a real change. The decision itself sits in free functions that hold no state, so
// it can be exercised without a bus or a GUI.
Q_LOGGING_CATEGORY(lcAppearance, "sondrelix.appearance")

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

// The portal answers Read with a variant that holds another variant; unwrap any depth.
std::optional<uint> schemeFromVariant(QVariant value) {
    // Read's value arrives as a variant in a variant, so 1 takes two passes to reach; the value in
    // SettingChanged takes one.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>()
                        && value.userType() == qMetaTypeId<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // A value that is not a number counts as no answer, which hands the choice to the palette.
    if (!ok) {
        return std::nullopt;
    }
    return scheme;
}

}  // namespace

std::optional<Appearance> parseAppearanceOverride(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (std::strcmp(value, "dark") == 0) {
        return Appearance::Dark;
    }
    if (std::strcmp(value, "light") == 0) {
        return Appearance::Light;
    }
    return std::nullopt;
}

bool paletteLooksDark(QColor window, QColor windowText) {
    // Strictly darker: black window (0.0) under white text (1.0) is dark, while equal lightness
    // counts as light.
    return window.lightnessF() < windowText.lightnessF();
}

Appearance decideAppearance(std::optional<Appearance> override, std::optional<uint> portalScheme,
                            std::optional<bool> paletteIsDark) {
    if (override) {
        return *override;
    }
    // An empty optional equals neither constant, so a silent portal falls through just as 0 does:
    // scheme 0 with a dark palette gives Dark.
    if (portalScheme == kPortalPreferDark) {
        return Appearance::Dark;
    }
    if (portalScheme == kPortalPreferLight) {
        return Appearance::Light;
    }
    if (paletteIsDark) {
        return *paletteIsDark ? Appearance::Dark : Appearance::Light;
    }
    return Appearance::Light;
}

AppearanceService::AppearanceService(QObject* parent)
    : AppearanceService(QDBusConnection::sessionBus(), parent) {}

AppearanceService::AppearanceService(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {}

void AppearanceService::start() {
    // The array must outlive the parse, which reads through a pointer into it.
    const QByteArray env = qgetenv("SONDRELIX_DEBUG_APPEARANCE");
    m_override = parseAppearanceOverride(
        qEnvironmentVariableIsSet("SONDRELIX_DEBUG_APPEARANCE") ? env.constData() : nullptr);
    // A palette already supplied through setPaletteIsDark() is kept. Without a QGuiApplication
    // there is no palette to ask, so that input stays empty.
    if (!m_paletteIsDark && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        m_paletteIsDark =
            paletteLooksDark(palette.color(QPalette::Window), palette.color(QPalette::WindowText));
    }
    // With an override the portal is neither read nor subscribed to.
    if (!m_override) {
        readPortal();
    }
    // Announce the starting state once, so listeners need no separate initial read.
    m_appearance = decideAppearance(m_override, m_portalScheme, m_paletteIsDark);
    // Emitted even when the result is Light, the member's initial value; reevaluate() would see no
    // change there and stay silent.
    Q_EMIT appearanceChanged(m_appearance);
}

void AppearanceService::readPortal() {
    if (!m_bus.isConnected()) {
        qCInfo(lcAppearance) << "no session bus; following the palette";
        return;
    }
    // Subscribing before reading means a change made between the two steps is not missed. If it
    // fails, the current value is still read.
    if (!m_bus.connect(kPortalService, kPortalPath, kSettingsInterface,
                       QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QDBusMessage)))) {
        qCWarning(lcAppearance) << "cannot follow the portal's SettingChanged:"
                                << m_bus.lastError().message();
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    call << kAppearanceGroup << kColorSchemeKey;
    // Blocks the calling thread for at most kPortalTimeoutMs, without processing events.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcAppearance) << "desktop portal gave no colour scheme:" << reply.errorMessage();
        return;
    }
    m_portalScheme = schemeFromVariant(reply.arguments().constFirst());
}

void AppearanceService::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal covers every portal setting, so other groups and keys are dropped; the size check
    // guards the three at() calls.
    if (args.size() < 3 || args.at(0).toString() != kAppearanceGroup
        || args.at(1).toString() != kColorSchemeKey) {
        return;
    }
    m_portalScheme = schemeFromVariant(args.at(2));
    reevaluate();
}

void AppearanceService::setPaletteIsDark(std::optional<bool> dark) {
    // An empty value withdraws the palette from the decision.
    m_paletteIsDark = dark;
    reevaluate();
}

void AppearanceService::reevaluate() {
    const Appearance next = decideAppearance(m_override, m_portalScheme, m_paletteIsDark);
    if (next != m_appearance) {
        m_appearance = next;
        Q_EMIT appearanceChanged(next);
    }
}
