// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QColor>

#include "ui/design/buttons.h"

// A quick-start chip: a small play symbol, the title and an optional dim detail on a capsule
// tinted with the band's colour. Never narrower than what it shows; compact, it leaves the
// detail to its tooltip.
class StartChip : public DesignButton {
    Q_OBJECT

public:
    StartChip(const QString& title, const QString& detail, const QColor& colour,
              QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    // The width with and without the detail.
    double fullWidth() const;
    double compactWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QPainterPath shape() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_detail;
    QColor m_colour;
    bool m_compact = false;
};

// One centred row of quick-start chips that cuts none of them: where the row is too narrow the
// chips drop their details, and where that is not enough the last chips are left out
// (listen_layout::chipRowFit).
class StartChipRow : public QWidget {
    Q_OBJECT

public:
    explicit StartChipRow(QWidget* parent = nullptr);
    void addChip(StartChip* chip);
    const std::vector<StartChip*>& chips() const { return m_chips; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    std::vector<StartChip*> m_chips;
};
