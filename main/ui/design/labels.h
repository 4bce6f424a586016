// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QWidget>

#include "ui/design/icons.h"

// Which theme colour a piece of text or a symbol takes; resolved at paint time so a theme swap
// recolours it.
enum class TextRole { Primary, Dim, Faint, Accent };
QColor colorForRole(TextRole role, const QWidget* widget = nullptr);

// A QLabel in a theme colour. Text is always plain (never read as markup), since much of what
// labels show comes from outside (station data, RDS, file names).
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString& text, const QFont& font, TextRole role, QWidget* parent = nullptr);

    void setRole(TextRole role);
    TextRole role() const { return m_role; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    TextRole m_role;
};

// MicroLabel: the caption font in textDim.
class MicroLabel : public ThemedLabel {
    Q_OBJECT

public:
    explicit MicroLabel(const QString& text, QWidget* parent = nullptr);
};

// One line of text that is cut with an ellipsis when it does not fit, at the end unless told
// otherwise. Its size hint is the whole text; it may shrink to nothing.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, const QFont& font, TextRole role, QWidget* parent = nullptr);

    // Any part of the text may be cut.
    void setText(const QString& text);
    // Only the first `cuttable` characters (a name from outside, say) may be cut; the rest (the
    // program's own words) shows whole. Given less than leastWidth(), the line is cut at its end
    // all the same, and the layout audit reports it.
    void setText(const QString& text, qsizetype cuttable);
    QString text() const { return m_text; }
    // How many leading characters may be cut; the whole text when no part is kept.
    qsizetype cuttable() const { return m_cuttable < 0 ? m_text.size() : m_cuttable; }
    // The characters that show whole however narrow the label is given: empty when any part of
    // the text may be cut.
    QString keptText() const { return m_cuttable < 0 ? QString() : m_text.mid(m_cuttable); }
    // The least width that shows the kept words whole beside a readable start of the cuttable
    // part; 0 when any part of the text may be cut.
    int leastWidth() const;
    // Where the cut falls: Qt::ElideRight (the default), ElideMiddle or ElideLeft. A cut within
    // the cuttable part of a kept text always falls at that part's end.
    void setElideMode(Qt::TextElideMode mode);
    // With this on, a cut text shows the whole line on hover.
    void setWholeTextOnHover(bool on);
    // What is drawn at the current width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshTip();

    static constexpr int kKeptMargin = 1;

    QString m_text;
    qsizetype m_cuttable = -1;  // -1: all of it
    TextRole m_role;
    Qt::TextElideMode m_elide = Qt::ElideRight;
    bool m_wholeOnHover = false;
};

// A symbol drawn at a point size in a fixed frame, in a theme colour or a given colour.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& symbol, double symbolPoints, QSizeF frame, TextRole role,
               IconWeight weight = IconWeight::Regular, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColor(const QColor& color);  // overrides the role until reset with an invalid colour
    QRectF glyphBox() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_points;
    QSizeF m_frame;
    TextRole m_role;
    IconWeight m_weight;
    QColor m_color;
};
