// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/design/icons.h"

class QLabel;
class QScrollArea;
class Card;
class ElidedLabel;

// Pieces the station tabs share.

// A spinner centred in all the space it is given (a tab waiting for its first answer).
QWidget* centredSpinner();
// A card filling the tab's height: a heading (title, one-line subtitle and the trailing control;
// the subtitle moves under the title when the row has no room for it whole, see placeHeading)
// and a column below it for the content.
Card* tabCard(const QString& title, ElidedLabel** subtitle, QVBoxLayout** body,
              QWidget* trailing = nullptr);
// A vertical scroll area over a column of rows without spacing, rows added at its end.
QScrollArea* listScroll(QVBoxLayout** rows);

// A row whose children a rule places instead of a layout: it takes the height the rule needs at
// its width and places them again when resized or when a child's size hint changes.
class RuledRow : public QWidget {
public:
    explicit RuledRow(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The size a child asks for, within its own minimum and maximum.
    static QSizeF wanted(const QWidget* child);
    // Places the children for `width` when `apply` is set; returns the height that takes.
    virtual double arrange(double width, bool apply) const = 0;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Icon colours with only the normal state given.
Icons::IconColors tinted(const QColor& color);

// A hidden, wrapping message in red for a failure the user has to act on.
QLabel* problemLabel(QWidget* parent);

// Brings a column of row widgets in line with `models`, reusing the rows it has, so a refresh
// costs the changed texts rather than new widgets. New rows go through `setup` once.
template <typename Row, typename Model, typename Setup>
void syncRows(std::vector<Row*>& rows, const std::vector<Model>& models, QVBoxLayout* layout,
              Setup setup) {
    while (rows.size() < models.size()) {
        auto* row = new Row(models[rows.size()]);
        setup(row);
        layout->insertWidget(layout->count() - 1, row);  // before the closing stretch
        rows.push_back(row);
    }
    while (rows.size() > models.size()) {
        delete rows.back();
        rows.pop_back();
    }
    for (size_t i = 0; i < models.size(); ++i) {
        rows[i]->setModel(models[i]);
    }
}
