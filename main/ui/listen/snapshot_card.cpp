// SPDX-License-Identifier: MIT
#include "ui/listen/snapshot_card.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "core/common/formatters.h"
#include "core/engine/radio_engine.h"
#include "core/library/iq_format.h"
#include "core/platform/app_paths.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"
#include "ui/listen/snapshot_rules.h"
#include "ui/listen/spectrum_view.h"
#include "ui/listen/waterfall_view.h"

namespace {

// Builds the picture that a snapshot saves: a title line, the spectrum, a thin rule, the waterfall
// and a footer, stacked without gaps. The constructor reads the station's title, mode, span and
// radio text from the engine once, so a card stands for one moment and is made anew for the next.
// render() then lays it out without showing it on screen and paints it into an image. Colours come
// from the dark theme whatever the window uses, so shared pictures look alike.
ThemedLabel* text(const QString& s, const QFont& font, TextRole role, QWidget* parent) {
    auto* label = new ThemedLabel(s, font, role, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

SnapshotCard::SnapshotCard(RadioEngine& radio, const QDateTime& when, QWidget* parent)
    : QWidget(parent) {
    // Set before the children are made, so they are created under a parent that already has its
    // forced theme.
    forceTheme(this, true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::dark().scope);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(20, 14, 20, 14);
    header->setSpacing(12);
    header->addWidget(
        text(radio.currentTitle(), designFont(22, QFont::DemiBold), TextRole::Primary, this), 0,
        Qt::AlignBaseline);
    header->addWidget(text(radio.mode().friendlyName() + QStringLiteral(" · ")
                               + formatSpan(radio.viewSpan()) + QStringLiteral(" shown"),
                           designFont(14), TextRole::Dim, this),
                      0, Qt::AlignBaseline);
    header->addStretch(1);
    header->addWidget(text(formatShortDateTime(when), designFont(14), TextRole::Dim, this), 0,
                      Qt::AlignBaseline);
    column->addLayout(header);

    auto* spectrum = new SpectrumView(radio, true, this);
    spectrum->setFixedHeight(static_cast<int>(snapshot_rules::kSpectrumHeight));
    column->addWidget(spectrum);
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    // The stroke is blended with the background into one colour first, as this widget fills its
    // whole area with it.
    rulePalette.setColor(QPalette::Window, flatten(Theme::dark().stroke, Theme::dark().scope));
    rule->setPalette(rulePalette);
    column->addWidget(rule);
    auto* waterfall = new WaterfallView(radio, true, this);
    waterfall->setFixedHeight(static_cast<int>(snapshot_rules::kWaterfallHeight));
    column->addWidget(waterfall);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(20, 10, 20, 10);
    const auto& radioText = radio.rds().radioText;
    // The radio text may be missing or present but empty; both count as none.
    if (radioText && !radioText->isEmpty()) {
        auto* rt = new ElidedLabel(*radioText, designFont(13), TextRole::Dim, this);
        footer->addWidget(rt, 1);
    } else {
        // Takes the place of the radio text, so the version stays at the right edge in either
        // case.
        footer->addStretch(1);
    }
    footer->addWidget(text(QStringLiteral("Sondrelix · ") + AppInfo::version(),
                           designFont(12, QFont::Medium), TextRole::Dim, this));
    column->addLayout(footer);
    setFixedWidth(static_cast<int>(snapshot_rules::kCardWidth));
}

// The width is fixed, but the height follows from the fonts in the header and footer, so it is
// asked from the size hint. A widget that was not shown has had no layout pass; without activate()
// the children would not be in their places when painted.
QImage SnapshotCard::render(double dpr) {
    setAttribute(Qt::WA_DontShowOnScreen);
    adjustSize();
    resize(static_cast<int>(snapshot_rules::kCardWidth), sizeHint().height());
    layout()->activate();
    // The buffer is in device pixels, with fractions cut off: a card 500 high at 2.0 gets 1000
    // rows. Setting the ratio on the image lets the widgets go on painting in their own units.
    QImage image(QSize(static_cast<int>(width() * dpr), static_cast<int>(height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, so it is filled before anything is painted on it.
    image.fill(Theme::dark().scope);
    // The class name is needed: this method hides QWidget's own render functions.
    QWidget::render(&image);
    return image;
}
