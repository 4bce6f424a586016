// SPDX-License-Identifier: MIT
#include "ui/station/address_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/station/station_address.h"
#include "core/station/station_store.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/station_screen_rules.h"
#include "ui/station/tab_parts.h"

// Builds a small form with a name field and an address field and, on Save, hands what was typed to
// the station store. The sheet works on its own copy of the station, so that copy is what tells
// the store which entry to change. The address is checked before anything is written, so a refused
// address leaves the name unsaved too. Cancel goes straight to reject and never reaches the store.
AddressSheet::AddressSheet(StationStore* store, const PairedStation& station,
                           std::optional<QString> prefill, QWidget* parent)
    : QDialog(parent), m_store(store), m_station(station) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Station address"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(Space::l), int(Space::l), int(Space::l), int(Space::l));
    column->setSpacing(int(Space::m));
    column->addWidget(new ThemedLabel(QStringLiteral("Station address"), TypeScale::title(),
                                      TextRole::Primary, this));
    column->addWidget(new MicroLabel(QStringLiteral("Name on this computer"), this));
    m_name = new QLineEdit(station.name, this);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Name on this computer"));
    column->addWidget(m_name);
    column->addWidget(new MicroLabel(QStringLiteral("Address"), this));
    // A prefill wins whenever it holds a value, even an empty one; only nullopt falls back to the
    // stored host and port.
    m_address =
        new QLineEdit(prefill.value_or(stationAddressText(station.host, station.port)), this);
    m_address->setPlaceholderText(QStringLiteral("sondrelix-station.local:8457"));
    m_address->setAccessibleName(QStringLiteral("Address"));
    column->addWidget(m_address);
    auto* help = new ThemedLabel(
        QStringLiteral("On the same network the app finds the station by itself. Away from home, "
                       "use its Tailscale name or 100.x address."),
        TypeScale::caption(), TextRole::Dim, this);
    help->setWordWrap(true);
    column->addWidget(help);
    // The leading :: is needed: inside the class the plain name finds the member getter, which
    // takes no arguments.
    m_problem = ::problemLabel(this);
    column->addWidget(m_problem);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Dialog buttons are auto-default unless told otherwise, so a focused Cancel would take Return
    // away from Save.
    cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &AddressSheet::save);
}

void AddressSheet::save() {
    const auto address = StationAddress::parse(m_address->text());
    // Text that parses to nothing passes this check: the stored address then stays as it is, while
    // the name is still saved and the sheet closes.
    if (address && !StationAddress::baseUrl(address->host, address->port)) {
        // Keep the working address rather than store one no request could use.
        m_problem->setText(StationAddress::unusableMessage());
        m_problem->show();
        return;
    }
    if (m_store) {
        if (address) {
            m_store->setAddress(m_station, address->host, address->port);
        }
        m_store->rename(m_station, m_name->text());
    }
    // Closing also schedules the sheet's deletion because of WA_DeleteOnClose, so this comes after
    // the last use of its fields.
    accept();
}
