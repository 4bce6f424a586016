// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

class ActionButton;
class ElidedLabel;
class InfoButton;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The header of a screen: title, one line of status, an optional info button, and the screen's
// one main action at the trailing edge, with the screen's detail under the title row.
//
// `symbol` and `color` are accepted and not drawn. The action shows `actionOnSymbol` while the
// activity runs (on an ordinary bordered button) and `actionOffSymbol` otherwise (prominent, so
// the start button stands out). Pressing it emits actionTriggered().
class ScreenHeader : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString symbol;
        QColor color;
        QString title;
        QString subtitle;
        QString info;  // no info button when empty
        bool actionOn = false;
        QString actionCaption;
        QString actionOnSymbol = QStringLiteral("stop.fill");
        QString actionOffSymbol = QStringLiteral("play.fill");
        bool actionDisabled = false;
    };

    explicit ScreenHeader(const Fields& fields, QWidget* parent = nullptr);

    void setDetail(QWidget* detail);
    // The status line, cut with an ellipsis at its end where it has no room. With `cuttable`
    // at 0 or more only its first `cuttable` characters (a name the program does not choose)
    // may be cut: the line takes a line of its own rather than lose any of the rest. A cut line
    // shows whole on hover.
    void setSubtitle(const QString& subtitle, qsizetype cuttable = -1);
    void setActionOn(bool on);
    void setActionDisabled(bool disabled);

    InfoButton* infoButton() const { return m_info; }
    ActionButton* actionButton() const { return m_action; }
    ElidedLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* titleLabel() const { return m_title; }

    static constexpr int kSpacing = 12;       // title row to detail
    static constexpr int kRowSpacing = 8;     // between the title row's items
    static constexpr int kMinActionGap = 16;  // kept free before the action button
    // The least width the status line keeps beside the title (or less, the whole line); with
    // less, or too little to show its kept words whole, it takes a line of its own under the
    // title row.
    static constexpr int kMinSubtitleWidth = 120;

    // Whether the status line stands on its own line under the title row.
    bool subtitleBelow() const { return m_subtitleBelow; }

Q_SIGNALS:
    void actionTriggered();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshAction();
    // Places the status line beside the title or under it, and cuts a title wider than the row.
    void arrange();

    Fields m_fields;
    QVBoxLayout* m_layout;
    QHBoxLayout* m_row;
    bool m_subtitleBelow = false;
    QLabel* m_title;
    ElidedLabel* m_subtitle;
    InfoButton* m_info = nullptr;
    ActionButton* m_action;
};
