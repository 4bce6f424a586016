// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QLayout>

// The quiet-band helper's strip: the bulb, the words beside it and the buttons. The buttons sit at
// the right end while the words keep, beside them, the width they need (`wordsFit`); otherwise
// they take a row of their own under the words, starting where the words start, and wrap there
// when one row is not enough. The words never get less than they need beside the buttons, so
// the title does not wrap into a tall column beside four channels. Heights follow widths.
class QuietBandLayout : public QLayout {
    Q_OBJECT

public:
    // `wordsFit(width)`: whether the words are whole at that width.
    QuietBandLayout(QWidget* parent, std::function<bool(int)> wordsFit);
    ~QuietBandLayout() override;

    // The three parts, each a widget; `buttons` is replaced when the helper's buttons are made
    // again (the old one is not deleted here).
    void setParts(QWidget* bulb, QWidget* words, QWidget* buttons);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override;

private:
    struct Frames {
        QRect bulb;
        QRect words;
        QRect buttons;
        int height = 0;  // of the contents, without the margins
    };
    // Where the parts go in contents `inner` wide, from the top-left corner (0, 0).
    Frames arrange(int inner) const;
    bool besideAt(int inner) const;

    std::function<bool(int)> m_wordsFit;
    QLayoutItem* m_bulb = nullptr;
    QLayoutItem* m_words = nullptr;
    QLayoutItem* m_buttons = nullptr;
};
