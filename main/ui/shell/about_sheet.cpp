// SPDX-License-Identifier: MIT
#include "ui/shell/about_sheet.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/platform/app_paths.h"
#include "ui/design/labels.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Shows the program's name and version, the credits and the licence texts in a dialog that is
// filled completely in its constructor. credits() and licenceTexts() supply the content, the
// latter by reading Qt resources through bundled(). The dialog deletes itself on close, so it must
// be created with new, and a plain pointer to it dangles afterwards.
ThemedLabel* wrapped(const QString& text, const QFont& font, TextRole role, QWidget* parent) {
    auto* label = new ThemedLabel(text, font, role, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A resource that can't be opened gives an empty string, so its text is simply absent from the
// sheet. Trimming leaves the spacing between texts to licenceTexts().
QString bundled(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

}  // namespace

// The sheet lists the entries in this order. Nothing links them to licenceTexts(), so a licence
// text for a new entry has to be added there separately.
QList<AboutSheet::Credit> AboutSheet::credits() {
    return {
        {QStringLiteral("Inter"),
         QStringLiteral("The typeface, as Sondrelix Sans and Sondrelix Numbers. © 2016–2022 The "
                        "Inter Project Authors."),
         QStringLiteral("SIL Open Font License 1.1")},
        {QStringLiteral("Tabler Icons"),             QStringLiteral("The symbols. © 2020–2026 Paweł Kuna."),
         QStringLiteral("MIT License")              },
        {QStringLiteral("Micro World Data Bank II"),
         QStringLiteral("The coastlines, islands, lakes and borders of the aircraft map."),
         QStringLiteral("Public domain")            },
    };
}

QString AboutSheet::licenceTexts() {
    // The first newline ends the last line of the font licence, and the other two leave two empty
    // lines before the next heading.
    return bundled(QStringLiteral(":/sondrelix/fonts/OFL.txt")) + QStringLiteral("\n\n\n")
           + QStringLiteral("Tabler Icons\n\n")
           + bundled(QStringLiteral(":/sondrelix/icons/LICENSE"));
}

AboutSheet::AboutSheet(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Sondrelix"));
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(Space::l), int(Space::l), int(Space::l), int(Space::l));
    column->setSpacing(int(Space::m));

    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(
        new ThemedLabel(QStringLiteral("Sondrelix"), TypeScale::title(), TextRole::Primary, this));
    heading->addWidget(new ThemedLabel(QStringLiteral("Version ") + AppInfo::version(),
                                       TypeScale::callout(), TextRole::Dim, this));
    column->addLayout(heading);

    column->addWidget(new MicroLabel(QStringLiteral("Included in this program"), this));
    for (const Credit& credit : credits()) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(2);
        entry->addWidget(wrapped(credit.name, TypeScale::bodyStrong(), TextRole::Primary, this));
        entry->addWidget(wrapped(credit.what, TypeScale::caption(), TextRole::Dim, this));
        entry->addWidget(wrapped(credit.licence, TypeScale::caption(), TextRole::Dim, this));
        column->addLayout(entry);
    }

    column->addWidget(new MicroLabel(QStringLiteral("Licence texts"), this));
    m_licences = new QPlainTextEdit(licenceTexts(), this);
    m_licences->setReadOnly(true);
    m_licences->setFont(TypeScale::caption());
    // Long licence texts scroll inside this height instead of stretching the dialog.
    m_licences->setFixedHeight(160);
    m_licences->setAccessibleName(QStringLiteral("Licence texts"));
    column->addWidget(m_licences);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Return presses this button, wherever the focus doesn't use the key itself.
    close->setDefault(true);
    buttons->addWidget(close);
    column->addLayout(buttons);
    // accept() closes the dialog, and WA_DeleteOnClose then frees it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
