// SPDX-License-Identifier: MIT
#include "ui/listen/fine_tune.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "core/engine/radio_engine.h"
#include "ui/design/info_button.h"
#include "ui/design/labels.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_text_rules.h"

// Lays out a caption, four step buttons and an info button in one row, and passes a click straight
// to the engine's stepBy(). It keeps no state of its own. The handlers hold the engine by
// reference, so it must outlive this widget.
FineTune::FineTune(RadioEngine& radio, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::xs);
    row->addWidget(new MicroLabel(QStringLiteral("Fine tune"), this));
    for (int step : {-100, -10, 10, 100}) {
        auto* button = new QPushButton(listen_text::fineTuneLabel(step), this);
        button->setFont(designFont(11, QFont::Normal, true));
        // The step is captured by value, so each button keeps its own: the first one calls
        // stepBy(-100.0).
        connect(button, &QPushButton::clicked, this,
                [&radio, step] { radio.stepBy(static_cast<double>(step)); });
        row->addWidget(button);
    }
    row->addWidget(new InfoButton(
        QStringLiteral("Fine tune"),
        QStringLiteral("Click until the voice sounds normal, or scroll over the small digits of "
                       "the frequency."),
        this));
    row->addStretch(1);
}
