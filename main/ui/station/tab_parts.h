// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QString>
#include <QVBoxLayout>

#include "ui/design/icons.h"

class QLabel;
class QScrollArea;
class QWidget;
class Card;
class ElidedLabel;

// Pieces the station tabs share.

// A spinner centred in all the space it is given (a tab waiting for its first answer).
QWidget* centredSpinner();
// A card filling the tab's height: a heading row (title, one-line subtitle cut with an ellipsis
// when it does not fit) and a column below it for the content.
Card* tabCard(const QString& title, ElidedLabel** subtitle, QVBoxLayout** body,
              QWidget* trailing = nullptr);
// A vertical scroll area over a column of rows without spacing, rows added at its end.
QScrollArea* listScroll(QVBoxLayout** rows);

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
