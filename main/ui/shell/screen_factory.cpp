// SPDX-License-Identifier: MIT
#include "ui/shell/screen_factory.h"

#include <QVBoxLayout>
#include <QWidget>

#include "ui/design/buttons.h"
#include "ui/design/empty_state.h"
#include "ui/design/screen_header.h"
#include "ui/monitor/activity_screen.h"
#include "ui/monitor/home_screen.h"
#include "ui/monitor/transmitter_screen.h"

namespace {

// Stands in for a screen that is not built yet: its header and an empty state.
QWidget* placeholder(const QString& title, const QString& symbol, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    ScreenHeader::Fields fields;
    fields.title = title;
    auto* header = new ScreenHeader(fields, page);
    header->actionButton()->hide();
    layout->addWidget(header);
    layout->addWidget(new EmptyState(symbol, title, QStringLiteral("Coming soon."), page), 1);
    return page;
}

}  // namespace

QWidget* makeScreen(const Screen& screen, const AppContext& context, QWidget* parent) {
    using Kind = Screen::Kind;
    switch (screen.kind) {
        case Kind::home:
            return new HomeScreen(context, parent);
        case Kind::listen:
            return placeholder(QStringLiteral("Listen"), QStringLiteral("headphones"), parent);
        case Kind::scanner:
            return placeholder(QStringLiteral("Scanner"),
                               QStringLiteral("dot.radiowaves.up.forward"), parent);
        case Kind::activity:
            return new ActivityScreen(context, parent);
        case Kind::transmitters:
            return new TransmittersScreen(context, parent);
        case Kind::aircraft:
            return placeholder(QStringLiteral("Aircraft"), QStringLiteral("airplane"), parent);
        case Kind::map:
            return placeholder(QStringLiteral("Spectrum map"), QStringLiteral("map.fill"), parent);
        case Kind::library:
            return placeholder(QStringLiteral("Recordings"), QStringLiteral("waveform"), parent);
        case Kind::station:
            return placeholder(QStringLiteral("Station"), QStringLiteral("radio"), parent);
    }
    return placeholder(QString(), QString(), parent);
}
