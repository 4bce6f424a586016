// SPDX-License-Identifier: MIT
#include "ui/station/add_station_sheet.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/station/station_address.h"
#include "ui/design/card.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/busy_spinner.h"
#include "ui/station/found_row.h"
#include "ui/station/station_tabs_rules.h"
#include "ui/station/tab_parts.h"

namespace {

// Builds the sheet that pairs with a station in two steps: pick one found on the network or choose
// to type an address, then enter the code. The step follows from m_chosen and m_manual; whoever
// changes them calls updateStep(), which shows the matching page and ends in updateButtons().
// pair() takes the host from whichever route is in use and hands it to the store with a callback
// that can outlive the sheet. Success closes the sheet and tells the opener; failure is shown in
// the sheet for another try.
QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and the focused one would
    // then take Return away from Pair.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(TypeScale::callout());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, Theme::current().teal);
    button->setPalette(palette);
    // Keeps the clickable area to the text; the column would otherwise stretch the button over its
    // full width.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

ThemedLabel* wrapping(const QString& text, QWidget* parent) {
    auto* label = new ThemedLabel(text, TypeScale::caption(), TextRole::Dim, parent);
    // Without wrapping, a long text would ask for its whole length on one line, wider than the
    // fixed width of the steps.
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Opens the warning without waiting for an answer. The box deletes itself when closed, so a caller
// that keeps the returned pointer needs a QPointer. `parent` may be null, as it is when the
// sheet's own parent has gone by the time pairing ends.
QMessageBox* tellKeyNotKept(QWidget* parent, const PairedStation& station, const QString& problem) {
    QString why = QStringLiteral(
        "Neither the desktop keyring nor Sondrelix's private key file "
        "took it");
    if (!problem.isEmpty()) {
        why += QStringLiteral(" (") + problem + QLatin1Char(')');
    }
    // One plain text: the reason is the system's own words, never markup.
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Key Not Kept"),
        QStringLiteral("Sondrelix couldn't keep the key for ") + station.name
            + QStringLiteral(".\n\n") + why
            + QStringLiteral(". You can listen through the station until Sondrelix quits; after "
                             "that, pair again."),
        QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(QStringLiteral("keyNotKept"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

AddStationSheet::AddStationSheet(StationStore* store, Opened opened, QWidget* parent)
    : QDialog(parent), m_store(store), m_opened(std::move(opened)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Add a Sondrelix Station"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(Space::l), int(Space::l), int(Space::l), int(Space::l));
    column->setSpacing(int(Space::m));
    // The layout fixes the sheet's size to its hint (the height follows the step), so the width
    // comes from the steps: a fixed width on the dialog itself would be overridden.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* header = new QHBoxLayout;
    header->setSpacing(int(Space::s));
    auto* symbol = new SymbolView(QStringLiteral("radio"), 26, QSizeF(34, 34), TextRole::Accent,
                                  IconWeight::Regular, this);
    header->addWidget(symbol);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new ThemedLabel(QStringLiteral("Add a Sondrelix Station"), TypeScale::title(),
                                      TextRole::Primary, this));
    titles->addWidget(new ThemedLabel(
        QStringLiteral("Listen through a station's radio and see its log from this computer."),
        TypeScale::callout(), TextRole::Dim, this));
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_steps = new QStackedWidget(this);
    // The two side margins of the outer column are taken off, so that margins and steps together
    // come to kWidth.
    m_steps->setFixedWidth(kWidth - 2 * int(Space::l));
    // Both pages are built before m_problem, m_back, m_pair and m_spinner exist. The builders may
    // therefore only connect updateButtons() and updateStep(), not trigger them, for instance by
    // setting a text once its signal is connected.
    m_pick = buildPick();
    m_pairPage = buildPair();
    m_steps->addWidget(m_pick);
    m_steps->addWidget(m_pairPage);
    column->addWidget(m_steps);

    m_problem = ::problemLabel(this);
    column->addWidget(m_problem);

    auto* buttons = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setAutoDefault(false);
    buttons->addWidget(m_back);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    m_pair = new QPushButton(QStringLiteral("Pair"), this);
    m_pair->setDefault(true);
    m_pair->setMinimumWidth(72);
    // A child of the button but in no layout: updateButtons() places it by hand.
    m_spinner = new BusySpinner(14, m_pair);
    m_spinner->hide();
    buttons->addWidget(m_pair);
    column->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &AddStationSheet::back);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pair, &QPushButton::clicked, this, &AddStationSheet::pair);

    // Without a store the sheet still opens; it just finds no stations, and pair() returns at
    // once.
    if (m_store) {
        connect(m_store, &StationStore::foundChanged, this, &AddStationSheet::updateFound);
        connect(m_store, &StationStore::stationsChanged, this, &AddStationSheet::updateFound);
    }
    // The signals tell only of later changes, so stations the store already knows are listed here.
    updateFound();
    updateStep();
}

// The page is made without a parent; adding it to m_steps gives it one. m_looking stays the first
// entry of m_foundList for good and is only hidden, while updateFound() appends the station rows
// after it.
QWidget* AddStationSheet::buildPick() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    column->addWidget(new MicroLabel(QStringLiteral("On this network"), page));
    auto* box = new Card(0, false, page);
    auto* list = new QWidget;
    m_foundList = new QVBoxLayout(list);
    m_foundList->setContentsMargins(0, 0, 0, 0);
    m_foundList->setSpacing(0);
    m_looking = new QWidget(list);
    auto* looking = new QHBoxLayout(m_looking);
    looking->setContentsMargins(int(Space::s), int(Space::s), int(Space::s), int(Space::s));
    looking->setSpacing(int(Space::xs));
    looking->addWidget(new BusySpinner(14, m_looking));
    looking->addWidget(new ThemedLabel(QStringLiteral("Looking for stations…"),
                                       TypeScale::callout(), TextRole::Dim, m_looking));
    looking->addStretch(1);
    m_foundList->addWidget(m_looking);
    box->setContent(list);
    column->addWidget(box);
    m_manualLink = linkButton(QStringLiteral("Enter an address instead…"), page);
    connect(m_manualLink, &QPushButton::clicked, this, &AddStationSheet::enterAddress);
    column->addWidget(m_manualLink);
    column->addWidget(
        wrapping(QStringLiteral(
                     "Away from home, install Tailscale on the station and on this computer, "
                     "then enter the station's Tailscale name. Nothing is opened to the internet."),
                 page));
    return page;
}

// One page serves both routes: updateStep() shows either the address box or the chosen station's
// name above the code field, which the two share.
QWidget* AddStationSheet::buildPair() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Space::s));
    m_addressBox = new QWidget(page);
    auto* addressColumn = new QVBoxLayout(m_addressBox);
    addressColumn->setContentsMargins(0, 0, 0, 0);
    addressColumn->setSpacing(int(Space::s));
    addressColumn->addWidget(new MicroLabel(QStringLiteral("Address"), m_addressBox));
    m_address = new QLineEdit(m_addressBox);
    m_address->setPlaceholderText(
        QStringLiteral("sondrelix-station.local, 192.168.1.40 or station.tailnet.ts.net"));
    m_address->setAccessibleName(QStringLiteral("Address"));
    addressColumn->addWidget(m_address);
    column->addWidget(m_addressBox);
    m_chosenName = new ThemedLabel(QString(), TypeScale::headline(), TextRole::Primary, page);
    column->addWidget(m_chosenName);
    column->addWidget(new MicroLabel(QStringLiteral("Pairing code"), page));
    m_code = new QLineEdit(page);
    m_code->setPlaceholderText(QStringLiteral("123 456"));
    m_code->setFont(designFont(22, QFont::Normal, true));
    m_code->setFixedWidth(150);
    m_code->setAccessibleName(QStringLiteral("Pairing code"));
    column->addWidget(m_code);
    column->addWidget(wrapping(
        QStringLiteral("On the station's dashboard, open Settings ▸ Remote access and press Pair a "
                       "computer. The code works once, for 5 minutes."),
        page));
    m_dashboard = linkButton(QStringLiteral("Open the dashboard"), page);
    connect(m_dashboard, &QPushButton::clicked, this, [this] {
        // Read at the click, not when connecting, because the page is built once and the chosen
        // station changes with each pick.
        if (m_chosen) {
            if (const auto url = dashboardUrl(*m_chosen)) {
                QDesktopServices::openUrl(*url);
            }
        }
    });
    column->addWidget(m_dashboard);
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString cut = cutPairingCode(text);
        // setText() emits textChanged again and so re-enters this handler; the comparison ends
        // that as soon as cutting leaves the text as it is.
        if (cut != text) {
            m_code->setText(cut);
        }
        updateButtons();
    });
    connect(m_address, &QLineEdit::textChanged, this, &AddStationSheet::updateButtons);
    return page;
}

// Matches the rows to the store's list by position and reuses them, rather than rebuilding the
// list on each change. With one row and three stations, rows for found[1] and found[2] are added;
// with three rows and one station, the last two are deleted. The final loop then gives each
// remaining row its current station.
void AddStationSheet::updateFound() {
    const QList<StationStore::Found> found =
        m_store ? m_store->unpaired() : QList<StationStore::Found>{};
    m_looking->setVisible(found.isEmpty());
    while (m_rows.size() < size_t(found.size())) {
        auto* row = new FoundRow(found[qsizetype(m_rows.size())]);
        // Asks the row for its station at the click: a reused row may by then stand for another
        // one than when it was connected.
        connect(row, &FoundRow::clicked, this, [this, row] { choose(row->found()); });
        // The layout gives the row its parent, which owns it from here on; m_rows only refers to
        // it.
        m_foundList->addWidget(row);
        m_rows.push_back(row);
    }
    while (m_rows.size() > size_t(found.size())) {
        // Deleting a widget also takes it out of its layout, so no separate removal is needed.
        delete m_rows.back();
        m_rows.pop_back();
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setFound(found[qsizetype(i)]);
        // A divider goes below each row but the last: of three rows, the first two get one. Redone
        // each time, since the last row changes as the list grows or shrinks.
        m_rows[i]->setDivider(i + 1 < m_rows.size());
    }
}

void AddStationSheet::choose(const StationStore::Found& found) {
    // A station whose host isn't known yet can't be reached for pairing, so a click on it leaves
    // the sheet on the first step.
    if (!found.host) {
        return;
    }
    m_chosen = found;
    updateStep();
    // After updateStep(), which first brings up the page this field is on.
    m_code->setFocus(Qt::OtherFocusReason);
}

void AddStationSheet::enterAddress() {
    m_manual = true;
    updateStep();
}

// Undoes both routes, so it doesn't matter which one led to the second step. Typed text stays in
// the address and code fields, and a pairing already sent goes on.
void AddStationSheet::back() {
    m_chosen.reset();
    m_manual = false;
    m_problem->clear();
    m_problem->hide();
    updateStep();
}

void AddStationSheet::updateStep() {
    const bool pairing = isPairStep();
    m_steps->setCurrentWidget(pairing ? m_pairPage : m_pick);
    m_back->setVisible(pairing);
    m_pair->setVisible(pairing);
    // A typed address takes precedence over a chosen station here, in the same order as in pair(),
    // so what is shown is what will be used.
    m_addressBox->setVisible(m_manual);
    m_chosenName->setVisible(!m_manual && m_chosen);
    m_chosenName->setText(m_chosen ? m_chosen->name : QString());
    m_dashboard->setVisible(!m_manual && m_chosen && m_chosen->host);
    updateButtons();
}

// Runs on each edit of the code or address, on each change of step, and when a pairing starts or
// fails. While busy, the label gives way to the spinner; the button's minimum width keeps it from
// shrinking around an empty text.
void AddStationSheet::updateButtons() {
    m_pair->setEnabled(pairEnabled(m_busy, m_code->text(), m_manual, m_address->text()));
    m_pair->setText(m_busy ? QString() : QStringLiteral("Pair"));
    m_spinner->setVisible(m_busy);
    // Centred anew on each run, because the button's size isn't final when the sheet is built.
    m_spinner->move((m_pair->width() - m_spinner->width()) / 2,
                    (m_pair->height() - m_spinner->height()) / 2);
}

void AddStationSheet::pair() {
    // The same test that enables the button, repeated so that a call by another way can't send a
    // second request or an incomplete one.
    if (!m_store || !pairEnabled(m_busy, m_code->text(), m_manual, m_address->text())) {
        return;
    }
    QString host;
    std::int64_t port = StationAddress::kDefaultPort;
    if (m_manual) {
        // Parsed before m_busy is set, so an address that doesn't parse leaves the sheet as it
        // was, ready for editing.
        const auto address = StationAddress::parse(m_address->text());
        if (!address) {
            return;
        }
        host = address->host;
        port = address->port;
    } else if (m_chosen && m_chosen->host) {
        host = *m_chosen->host;
        // A found station may come without a port; the default then stands in.
        port = m_chosen->port.value_or(StationAddress::kDefaultPort);
    } else {
        return;
    }
    // Set before the request goes out, so that the callback's reset to false comes after it
    // however soon the answer arrives.
    m_busy = true;
    m_problem->clear();
    m_problem->hide();
    updateButtons();
    // The store is the request's context: closing the sheet does not stop a pairing, and the
    // opener hears of the new station either way.
    QPointer<AddStationSheet> self(this);
    QPointer<QWidget> owner(parentWidget());
    // Copied into locals because the callback may run after the sheet is deleted; it must reach
    // members only through `self`, once that is checked.
    Opened opened = m_opened;
    StationStore* store = m_store;
    m_store->pair(host, port, m_code->text(), m_store,
                  [self, owner, opened, store](StationResult<PairedStation> result) {
                      if (result.ok()) {
                          const PairedStation paired = result.value();
                          if (self) {
                              // Closing also leads to the sheet's deletion, so what follows uses
                              // only the callback's own copies.
                              self->accept();
                          }
                          // An opener may pass no function, and calling an empty std::function
                          // throws.
                          if (opened) {
                              opened(paired.id);
                          }
                          // The pairing itself has succeeded, so the opener is told first and the
                          // warning comes on top. It belongs to the sheet's parent because the
                          // sheet is closing.
                          if (store->keyState(paired.id) == StationStore::KeyState::notKept) {
                              tellKeyNotKept(owner, paired, store->keyProblem(paired.id));
                          }
                          return;
                      }
                      if (self) {
                          // Frees the button for another try; the typed code and address are still
                          // there. When the sheet has been closed, there is nothing to reset.
                          self->m_busy = false;
                          self->m_problem->setText(result.failure().message);
                          self->m_problem->show();
                          self->updateButtons();
                      }
                  });
}
