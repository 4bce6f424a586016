// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QWidget>

#include "ui/share/map_screen_rules.h"

class ElidedLabel;
class PillButton;
class QLabel;
class ThemedLabel;

// The right card of the spectrum map screen: what a contribution would hold (four facts), what
// it never holds, and the buttons that show, export and send it. The screen owns the summary and
// hands in what to show; the buttons report through signals.
class SharePreviewCard : public QWidget {
    Q_OBJECT

public:
    // The outcome of an export or of "Send now", shown under the buttons.
    struct Message {
        QString text;
        bool error = false;
    };

    explicit SharePreviewCard(QWidget* parent = nullptr);

    void setFacts(const MapScreenRules::Facts& facts);
    void setPrecise(bool precise);
    void setSendVisible(bool visible);
    void setExported(const std::optional<Message>& message);
    void setSendNote(const QString& text);

    // Values of the four fact tiles, in order.
    std::array<QString, 4> factValues() const;
    QString periodText() const;
    QString locationRowText() const;
    PillButton* showFileButton() const { return m_showFile; }
    PillButton* exportButton() const { return m_export; }
    PillButton* sendButton() const { return m_send; }
    QLabel* exportedLabel() const { return m_exported; }
    QLabel* sendNoteLabel() const { return m_sendNote; }

Q_SIGNALS:
    void showFileRequested();
    void exportRequested();
    void sendRequested();

private:
    void applyColors();

    std::array<QLabel*, 4> m_values{};
    ElidedLabel* m_period = nullptr;
    ThemedLabel* m_location = nullptr;
    PillButton* m_showFile = nullptr;
    PillButton* m_export = nullptr;
    PillButton* m_send = nullptr;
    QLabel* m_exported = nullptr;
    QLabel* m_sendNote = nullptr;
    bool m_exportedIsError = false;
};
