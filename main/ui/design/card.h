// SPDX-License-Identifier: MIT
#pragma once

#include <QVBoxLayout>
#include <QWidget>

// A rounded card that groups content: the faint fill with a hairline inside its edge, radius 10,
// `padding` on all four edges. It always takes the full width offered. Without `fill` it is as
// tall as its content plus twice the padding; with `fill` it takes the height offered and keeps
// its content at the top. Content reaching into the corners (padding smaller than the radius,
// e.g. a plot) is clipped to the rounded shape, with the hairline kept on top.
class Card : public QWidget {
    Q_OBJECT

public:
    explicit Card(double padding = 16, bool fill = false, QWidget* parent = nullptr);

    // Puts the content in the card (replacing nothing: call once).
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QVBoxLayout* contentLayout() const { return m_layout; }

    double padding() const { return m_padding; }
    bool fills() const { return m_fill; }

    static constexpr double kDefaultPadding = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    double m_padding;
    bool m_fill;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_overlay = nullptr;
};
