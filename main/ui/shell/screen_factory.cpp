// SPDX-License-Identifier: MIT
#include "ui/shell/screen_factory.h"

#include <QVBoxLayout>
#include <QWidget>

#include "ui/activity/activity_screen.h"
#include "ui/aircraft/aircraft_screen.h"
#include "ui/design/buttons.h"
#include "ui/design/empty_state.h"
#include "ui/design/screen_header.h"
#include "ui/home/home_screen.h"
#include "ui/library/library_screen.h"
#include "ui/listen/listen_screen.h"
#include "ui/scanner/scanner_screen.h"
#include "ui/share/spectrum_map_screen.h"
#include "ui/station/station_screen.h"
#include "ui/transmitters/transmitter_screen.h"

namespace {

// Stands in for a screen that is not built yet: its header and an empty state.
QWidget* placeholder(const QString& title, const QString& symbol, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    ScreenHeader::Fields fields;
    fields.title = title;
    auto* header = new ScreenHeader(fields, page);
    // The page has nothing to act on, so the header's button is hidden.
    header->actionButton()->hide();
    layout->addWidget(header);
    // Stretch 1 gives the empty state the height left under the header, which has no stretch.
    layout->addWidget(new EmptyState(symbol, title, QStringLiteral("Coming soon."), page), 1);
    return page;
}

}  // namespace

// Picks the widget class from the kind and makes a new widget under `parent`, which owns it by
// Qt's rules; nothing is cached here. The context is handed on to whichever screen is made.
QWidget* makeScreen(const Screen& screen, const AppContext& context, QWidget* parent) {
    using Kind = Screen::Kind;
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new Kind without a screen.
    switch (screen.kind) {
        case Kind::home:
            return new HomeScreen(context, parent);
        case Kind::listen:
            return new ListenScreen(context, parent);
        case Kind::scanner:
            return new ScannerScreen(context, parent);
        case Kind::activity:
            return new ActivityScreen(context, parent);
        case Kind::transmitters:
            return new TransmittersScreen(context, parent);
        case Kind::aircraft:
            return new AircraftScreen(context, parent);
        case Kind::map:
            return new SpectrumMapScreen(context, parent);
        case Kind::library:
            return new LibraryScreen(context, parent);
        case Kind::station:
            // The one kind that needs more than itself: stationID says which station to show.
            return new StationScreen(context, screen.stationID, parent);
    }
    // Reached only when kind holds a value outside the cases; the caller then still gets a page,
    // with an empty title, and not null.
    return placeholder(QString(), QString(), parent);
}
