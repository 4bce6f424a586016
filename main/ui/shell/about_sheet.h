// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QPlainTextEdit;

// Help ▸ About Sondrelix: the program's name and version, and what ships inside it under a licence
// of its own (the typeface, the icons and the map data) with the licence texts. Deletes itself
// when closed.
class AboutSheet : public QDialog {
    Q_OBJECT

public:
    explicit AboutSheet(QWidget* parent = nullptr);

    // One piece that ships inside the program.
    struct Credit {
        QString name;
        QString what;     // what it is and whose
        QString licence;  // the licence's name
    };
    static QList<Credit> credits();
    // The full licence texts, as bundled.
    static QString licenceTexts();

    QPlainTextEdit* licenceView() const { return m_licences; }

private:
    QPlainTextEdit* m_licences;
};
