// SPDX-License-Identifier: MIT
#include "ui/design/audit_scan.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScrollBar>
#include <QTextItem>
#include <QWidget>
#include <cxxabi.h>

#include "ui/design/audit_frame.h"
#include "ui/design/audit_rules.h"
#include "ui/design/audit_text.h"
#include "ui/design/labels.h"
#include "ui/design/scroll.h"

namespace {

// One text as it was drawn, in the drawing widget's coordinates.
struct DrawnText {
    QString text;
    QRectF ink;   // the glyphs' tight box
    QRectF clip;  // the painter's clip at the time, or null when there was none
};

// A paint engine that draws nothing and keeps every text it is handed, with where its glyphs
// would land and the clip they would be cut to.
class TextProbeEngine final : public QPaintEngine {
public:
    TextProbeEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice* device) override {
        m_device = device;
        m_transform = QTransform();
        return true;
    }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) {
            m_transform = state.transform();
        }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        const QString text = item.text();
        if (text.trimmed().isEmpty()) {
            return;
        }
        const QRectF glyphs = QFontMetricsF(item.font(), m_device).tightBoundingRect(text);
        if (glyphs.isEmpty()) {
            return;
        }
        DrawnText drawn{text, m_transform.mapRect(glyphs.translated(origin)), QRectF()};
        if (const QPainter* p = painter(); p != nullptr && p->hasClipping()) {
            drawn.clip = m_transform.mapRect(p->clipBoundingRect());
        }
        texts.push_back(std::move(drawn));
    }
    Type type() const override { return QPaintEngine::User; }

    // A text shown as something else (an image of it), in the painter's coordinates now.
    void noteText(const QPainter& p, const QRectF& box, const QString& text) {
        DrawnText drawn{text, p.deviceTransform().mapRect(box), QRectF()};
        if (p.hasClipping()) {
            drawn.clip = p.deviceTransform().mapRect(p.clipBoundingRect());
        }
        texts.push_back(std::move(drawn));
    }

    std::vector<DrawnText> texts;

private:
    QPaintDevice* m_device = nullptr;
    QTransform m_transform;
};

// A device the size and resolution of one widget, drawing into TextProbeEngine.
class TextProbe final : public QPaintDevice, public AuditText::Listener {
public:
    explicit TextProbe(const QWidget* widget) : m_widget(widget) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<DrawnText>& texts() { return m_engine.texts; }

    // Takes the texts noted by the painting while it draws into this probe.
    void drawnText(const QPainter& painter, const QRectF& box, const QString& text) override {
        if (painter.paintEngine() == &m_engine) {
            m_engine.noteText(painter, box, text);
        }
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return m_widget->width();
            case PdmHeight:
                return m_widget->height();
            case PdmWidthMM:
                return m_widget->widthMM();
            case PdmHeightMM:
                return m_widget->heightMM();
            case PdmNumColors:
                return m_widget->colorCount();
            case PdmDepth:
                return m_widget->depth();
            case PdmDpiX:
                return m_widget->logicalDpiX();
            case PdmDpiY:
                return m_widget->logicalDpiY();
            case PdmPhysicalDpiX:
                return m_widget->physicalDpiX();
            case PdmPhysicalDpiY:
                return m_widget->physicalDpiY();
            case PdmDevicePixelRatio:
                return int(m_widget->devicePixelRatio());
            case PdmDevicePixelRatioScaled:
                return int(m_widget->devicePixelRatioF() * devicePixelRatioFScale());
            default:
                break;
        }
        return QPaintDevice::metric(metric);
    }

private:
    const QWidget* m_widget;
    mutable TextProbeEngine m_engine;
};

QRectF windowRect(const QWidget* widget) {
    const QWidget* window = widget->window();
    const QPoint origin = widget == window ? QPoint(0, 0) : widget->mapTo(window, QPoint(0, 0));
    return QRectF(QPointF(origin), QSizeF(widget->size()));
}

// The axes along which `widget` scrolls what it holds: a scroll area's viewport along the axes
// its scroll bars can move, the screens' Scroll in its fixed snapshot form downwards. A scroll
// bar that is turned off still gets a range when the content outgrows the viewport, but nobody
// can move it: content cut off along that axis is cut off for good.
struct Scrolls {
    bool horizontal = false;
    bool vertical = false;
};
bool canScroll(const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
    return bar != nullptr && policy != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
}
Scrolls scrollsOf(const QWidget* widget) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        area != nullptr && area->viewport() == widget) {
        return {canScroll(area->horizontalScrollBar(), area->horizontalScrollBarPolicy()),
                canScroll(area->verticalScrollBar(), area->verticalScrollBarPolicy())};
    }
    if (const auto* scroll = qobject_cast<const Scroll*>(widget);
        scroll != nullptr && scroll->isSnapshotLayout()) {
        return {false, true};
    }
    return {};
}

// What a widget's own rectangle lets through of what it and its children draw, in window
// coordinates.
QRectF clipOf(const QWidget* widget) {
    const Scrolls scrolls = scrollsOf(widget);
    return AuditRules::openAlong(windowRect(widget), scrolls.horizontal, scrolls.vertical);
}

// The part of the window a widget's drawing can reach: its own clip and every ancestor's. Along
// an axis that a scroll area above scrolls, nothing further up counts either: the scroll area
// itself being cut off is its own finding.
QRectF shownPart(const QWidget* widget) {
    QRectF shown = AuditRules::openAlong(windowRect(widget), true, true);
    Scrolls open;
    for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
        const Scrolls scrolls = scrollsOf(up);
        open.horizontal = open.horizontal || scrolls.horizontal;
        open.vertical = open.vertical || scrolls.vertical;
        shown = shown.intersected(
            AuditRules::openAlong(windowRect(up), open.horizontal, open.vertical));
        if (up->isWindow()) {
            break;
        }
    }
    return shown;
}

// The widget's own class, also when it has no meta-object of its own.
QString classOf(const QWidget* widget) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(*widget).name(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !name) {
        return QString::fromLatin1(widget->metaObject()->className());
    }
    return QString::fromLatin1(name.get()).remove(QStringLiteral("(anonymous namespace)::"));
}

// The screen a widget belongs to: the nearest "screen" tag above it, else the nearest tag of
// any kind, else the class of its window.
QString whereOf(const QWidget* widget) {
    QString nearest;
    for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
        const QString key = AuditTags::keyOf(up);
        if (key.startsWith(QLatin1String("screen#"))) {
            return key;
        }
        if (nearest.isEmpty() && !key.isEmpty()) {
            nearest = key;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return nearest.isEmpty() ? classOf(widget->window()) : nearest;
}

// "ClassName "objectName" in card#3F2A9C": the widget, and the nearest tag at or above it
// that is not the screen's.
QString describe(const QWidget* widget, const QString& where) {
    QString who = classOf(widget);
    if (!widget->objectName().isEmpty()) {
        who += QStringLiteral(" \"") + widget->objectName() + QLatin1Char('"');
    }
    for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
        const QString key = AuditTags::keyOf(up);
        if (key == where) {
            break;
        }
        if (!key.isEmpty()) {
            who += QStringLiteral(" in ") + key;
            break;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return who;
}

void checkPlacement(const QWidget* widget, const QString& where, std::set<QString>& lines) {
    const QWidget* parent = widget->parentWidget();
    if (widget->isWindow() || parent == nullptr || widget->width() <= 0 || widget->height() <= 0) {
        return;
    }
    const QRectF frame = windowRect(widget);
    if (AuditRules::overflow(frame, clipOf(parent)).any()) {
        lines.insert(AuditRules::pastParentLine(where, describe(widget, where), frame,
                                                describe(parent, where), windowRect(parent)));
    }
}

// The width a line edit gives its text: inside its frame, its text margins and the two points
// the field keeps on either side.
int textRoom(const QLineEdit& edit) {
    constexpr int kInnerMargin = 2;
    return edit.contentsRect().marginsRemoved(edit.textMargins()).width() - 2 * kInnerMargin;
}

// A painter's clip with every edge that lies on or beyond the widget's own edge taken away: the
// widget's bounds are shownPart's to judge (they may scroll), only a clip the painting sets
// inside them cuts on its own.
QRectF ownEdgesOpen(const QRectF& clip, const QSize& size) {
    constexpr double kFar = 1e7;
    constexpr double kNear = 0.5;
    QRectF open = clip;
    if (clip.left() <= kNear) {
        open.setLeft(-kFar);
    }
    if (clip.top() <= kNear) {
        open.setTop(-kFar);
    }
    if (clip.right() >= size.width() - kNear) {
        open.setRight(kFar);
    }
    if (clip.bottom() >= size.height() - kNear) {
        open.setBottom(kFar);
    }
    return open;
}

// Whether `child` paints anything over the part `area` (window coordinates) of itself: a
// transparent child laid over a text to catch the wheel hides nothing.
bool paintsOver(QWidget* child, const QRectF& area) {
    const QRect local =
        area.translated(-windowRect(child).topLeft()).toAlignedRect().intersected(child->rect());
    if (local.isEmpty()) {
        return false;
    }
    QImage image(child->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    child->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = local.top(); y <= local.bottom(); ++y) {
        for (int x = local.left(); x <= local.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

// A label that wraps its text and was given fewer lines than the text needs: the lines past its
// bottom are not drawn at all, so only its height tells.
void checkWrapped(const QWidget* widget, const QString& where, std::set<QString>& lines) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label == nullptr || !label->wordWrap() || label->text().isEmpty()
        || !label->pixmap().isNull() || label->width() <= 0) {
        return;
    }
    const int need = label->heightForWidth(label->width());
    if (need > label->height()) {
        lines.insert(AuditRules::tallerLine(where, describe(label, where), label->text(), need,
                                            label->height()));
    }
}

// A label that cuts its text where the place allows it, given so little width that next to
// nothing of the text is left (also none at all: then nothing is drawn to find), or so little
// that the words it keeps whole beside a name are cut all the same.
void checkElidedLabel(const QWidget* widget, const QString& where, std::set<QString>& lines) {
    const auto* label = qobject_cast<const ElidedLabel*>(widget);
    if (label == nullptr || label->text().trimmed().isEmpty()) {
        return;
    }
    const QString shown = label->displayedText();
    const QString kept = label->keptText();
    if (!kept.isEmpty() && !shown.endsWith(kept)) {
        lines.insert(AuditRules::keptCutLine(where, describe(label, where), label->text(), kept,
                                             shown, label->leastWidth(), label->width()));
        return;
    }
    // Beside the words it keeps, the part that may be cut is held to the same rule as a line.
    const QString part = label->text().left(label->cuttable());
    const QString partShown = shown.left(shown.size() - kept.size());
    if (!kept.isEmpty() && partShown != part && AuditRules::cutLeavesTooLittle(part, partShown)) {
        lines.insert(AuditRules::elidedAwayLine(where, describe(label, where), part, partShown,
                                                label->width()));
        return;
    }
    if (shown != label->text() && AuditRules::cutLeavesTooLittle(label->text(), shown)) {
        lines.insert(AuditRules::elidedAwayLine(where, describe(label, where), label->text(), shown,
                                                label->width()));
    }
}

void checkTexts(QWidget* widget, const QString& where, std::set<QString>& lines) {
    if (widget->width() <= 0 || widget->height() <= 0) {
        return;
    }
    TextProbe probe(widget);
    AuditText::setListener(&probe);
    widget->render(&probe, QPoint(), QRegion(), QWidget::RenderFlags());
    AuditText::setListener(nullptr);

    const QString who = describe(widget, where);
    const bool mayElide = AuditTags::mayElide(widget);
    for (const DrawnText& text : probe.texts()) {
        const auto cut = AuditText::cutTo(text.text);
        if (!cut) {
            continue;
        }
        if (!mayElide && !cut->mayElide) {
            lines.insert(
                AuditRules::elidedLine(where, who, cut->full, cut->shown, cut->needed, cut->width));
        } else if (AuditRules::cutLeavesTooLittle(cut->full, cut->shown)) {
            lines.insert(AuditRules::elidedAwayLine(where, who, cut->full, cut->shown, cut->width));
        }
    }
    // A line edit scrolls its text under its frame on purpose: only an empty field's
    // placeholder has to fit, and the field cuts it with an ellipsis when it does not.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        const QString placeholder = edit->placeholderText();
        // Without the focus the field is read, not edited: a text longer than the field is
        // shown from its start and cut with an ellipsis (by its own painting), never scrolled
        // to a cut word.
        const QString text = edit->text();
        const double needed = QFontMetricsF(edit->font()).horizontalAdvance(text);
        if (!edit->hasFocus() && !text.isEmpty() && edit->echoMode() == QLineEdit::Normal
            && needed > textRoom(*edit) + AuditRules::kInkSlack && !mayElide) {
            const bool cutByDesign =
                std::any_of(probe.texts().begin(), probe.texts().end(), [&](const DrawnText& d) {
                    const auto cut = AuditText::cutTo(d.text);
                    return cut && cut->full == text;
                });
            if (!cutByDesign) {
                lines.insert(AuditRules::fieldCutLine(where, who, text, needed, textRoom(*edit)));
            }
        }
        if (edit->text().isEmpty() && !placeholder.isEmpty() && !mayElide) {
            for (const DrawnText& text : probe.texts()) {
                if (text.text != placeholder && text.text.endsWith(QChar(0x2026))) {
                    lines.insert(AuditRules::elidedLine(
                        where, who, placeholder, text.text,
                        QFontMetricsF(edit->font()).horizontalAdvance(placeholder),
                        textRoom(*edit)));
                }
            }
        }
        return;
    }
    const QPointF offset = windowRect(widget).topLeft();
    const QRectF shown = shownPart(widget);
    // Where a text that is wholly cut off would have been seen: inside the parent's part of the
    // window. A label moved there by a layout that ignored its height, or a second line drawn
    // below a widget kept one line high, is lost to a person although nothing of it shows.
    const QRectF around = widget->parentWidget() != nullptr && !widget->isWindow()
                              ? shownPart(widget->parentWidget())
                              : QRectF();
    // The texts on screen, in window coordinates, with the part of each that shows.
    std::vector<std::pair<const DrawnText*, QRectF>> onScreen;
    for (const DrawnText& text : probe.texts()) {
        const QRectF ink = text.ink.translated(offset);
        QRectF visible = shown;
        if (!text.clip.isNull()) {
            const QRectF clip = ownEdgesOpen(text.clip, widget->size()).translated(offset);
            // A clip the painting sets inside its own widget hides what lies past it on purpose
            // (a row scrolled away, an axis label beyond the plot).
            if (!ink.intersects(clip)) {
                continue;
            }
            visible = visible.intersected(clip);
        }
        if (!ink.intersects(visible)) {
            if (ink.intersects(around)) {
                lines.insert(AuditRules::cutLine(where, who, text.text, ink, shown));
            }
            continue;
        }
        if (AuditRules::overflow(ink, visible, AuditRules::kInkSlack).any()) {
            lines.insert(AuditRules::cutLine(where, who, text.text, ink, visible));
        }
        onScreen.emplace_back(&text, ink.intersected(visible));
    }
    // A text under one of the widget's own children, which paints over it: a read-out drawn
    // beneath the buttons in its corner. Only the innermost children count; a container's
    // rectangle also covers the gaps between the things it holds.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->isWindow() || child->width() <= 0
            || child->height() <= 0) {
            continue;
        }
        const QList<QWidget*> inner = child->findChildren<QWidget*>();
        if (std::any_of(inner.begin(), inner.end(),
                        [](const QWidget* w) { return w->isVisible() && !w->isWindow(); })) {
            continue;
        }
        const QRectF covers = windowRect(child).intersected(shownPart(child));
        for (const auto& [text, ink] : onScreen) {
            const QRectF under = ink.intersected(covers);
            if (under.width() > AuditRules::kInkSlack && under.height() > AuditRules::kInkSlack
                && paintsOver(child, under)) {
                lines.insert(
                    AuditRules::underLine(where, who, text->text, describe(child, where), under));
            }
        }
    }
    // One text over another. The same text drawn twice is a halo or a shadow, on purpose.
    for (size_t top = 1; top < onScreen.size(); ++top) {
        std::set<QString> covered;
        for (size_t under = 0; under < top; ++under) {
            const QString& text = onScreen[under].first->text;
            const QRectF overlap = onScreen[top].second.intersected(onScreen[under].second);
            if (overlap.width() > AuditRules::kInkSlack && overlap.height() > AuditRules::kInkSlack
                && onScreen[top].first->text != text && covered.insert(text).second) {
                lines.insert(
                    AuditRules::overLine(where, who, onScreen[top].first->text, text, overlap));
            }
        }
    }
}

// A dialog shown over its window must fit it: a sheet taller than its window covers the window's
// title bar and runs past its bottom.
void checkSheet(const QWidget* window, std::set<QString>& lines) {
    const QWidget* parent = window->parentWidget();
    if (!window->isWindow() || parent == nullptr || !window->inherits("QDialog")) {
        return;
    }
    const QWidget* owner = parent->window();
    if (!owner->isVisible()) {
        return;
    }
    const QSize sheet = window->frameGeometry().size();
    const QSize room = owner->frameGeometry().size();
    if (sheet.width() > room.width() || sheet.height() > room.height()) {
        lines.insert(
            AuditRules::sheetLine(classOf(window), QSizeF(sheet), classOf(owner), QSizeF(room)));
    }
}

}  // namespace

namespace LayoutAuditScan {

QStringList problems(const QList<QWidget*>& windows) {
    // A text changed on the last turn (a status line, a rebuilt card) has its layout redone on
    // the next one, before anything is painted: judge the layout a person will see.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::set<QString> lines;
    for (QWidget* window : windows) {
        if (window == nullptr || !window->isVisible()) {
            continue;
        }
        checkSheet(window, lines);
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* widget : widgets) {
            if (!widget->isVisible() || (widget != window && widget->isWindow())) {
                continue;
            }
            const QString where = whereOf(widget);
            checkPlacement(widget, where, lines);
            checkWrapped(widget, where, lines);
            checkElidedLabel(widget, where, lines);
            checkTexts(widget, where, lines);
        }
    }
    return QStringList(lines.begin(), lines.end());
}

QStringList drawnTexts(QWidget* widget) {
    TextProbe probe(widget);
    AuditText::setListener(&probe);
    widget->render(&probe, QPoint(), QRegion(), QWidget::RenderFlags());
    AuditText::setListener(nullptr);
    QStringList texts;
    for (const DrawnText& text : probe.texts()) {
        texts << text.text;
    }
    return texts;
}

}  // namespace LayoutAuditScan
