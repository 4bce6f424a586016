// SPDX-License-Identifier: MIT
#include "ui/design/icons.h"

#include <cmath>
#include <memory>
#include <mutex>

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QLoggingCategory>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include "ui/design/design_system.h"
#include "ui/design/symbol_table.h"
#include "ui/design/theme.h"

namespace {

// Turns a symbol name into a drawn glyph: name to resource path, to SVG text, to text with colour
// and stroke written in, to a renderer and, on plain raster targets, to a kept image.
// Icons::paint() is where the drawing routes meet, as both pixmap() and the icon engine end there.
// The helpers keep their caches in static locals and do not lock, so their callers must hold
// g_iconsMutex. It is recursive because paint() holds it while rendererFor() calls svg(), which
// locks it again.
Q_LOGGING_CATEGORY(lcIcons, "sondrelix.icons")

// Guards the caches and the shared renderers, so a glyph may also be drawn off the main thread
// (into an image).
std::recursive_mutex g_iconsMutex;

std::optional<QString> resourceFor(QStringView name) {
    const QByteArray utf8 = name.toUtf8();
    if (auto file = symbolFile(std::string_view(utf8.constData(), size_t(utf8.size())))) {
        return QStringLiteral(":/sondrelix/icons/")
               + QString::fromLatin1(file->data(), qsizetype(file->size()));
    }
    // Remembers the names already reported, since a widget with an unknown symbol asks again on
    // every repaint.
    static QSet<QString> logged;
    const QString key = name.toString();
    if (!logged.contains(key)) {
        logged.insert(key);
        qCWarning(lcIcons) << "unknown symbol" << key << "- drawing nothing";
    }
    return std::nullopt;
}

QByteArray rawSvg(const QString& path) {
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        ensureDesignResources();
        QFile file(path);
        QByteArray data;
        if (file.open(QIODevice::ReadOnly)) {
            data = file.readAll();
        } else {
            qCWarning(lcIcons) << "cannot read" << path;
        }
        // A failed read is stored too, as empty data, so the file is not tried again and the
        // warning appears once per path.
        it = cache.insert(path, data);
    }
    return *it;
}

// Returns a renderer owned by the cache, or null. Entries are not removed, so the pointer stays
// valid after the call. The key holds name, colour without alpha and weight, as in
// "name|#ff8800|1"; colours that differ only in opacity share one renderer.
QSvgRenderer* rendererFor(QStringView name, QColor color, IconWeight weight) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    const QString key = name.toString() + QLatin1Char('|') + color.name(QColor::HexRgb)
                        + QLatin1Char('|') + QString::number(int(weight));
    if (auto it = cache.find(key); it != cache.end()) {
        return it->get();
    }
    const QByteArray data = Icons::svg(name, color, weight);
    // Empty for an unknown name or an unreadable file; no renderer is cached then.
    if (data.isEmpty()) {
        return nullptr;
    }
    auto renderer = std::make_shared<QSvgRenderer>(data);
    if (!renderer->isValid()) {
        qCWarning(lcIcons) << "invalid glyph for" << name;
        return nullptr;
    }
    cache.insert(key, renderer);
    return renderer.get();
}

// Rows, buttons and bars draw the same few glyphs at the same size on every repaint; rendering
// the vectors each time dominated their paint. A glyph drawn onto a raster target at a plain
// scale comes from a kept image of exactly its device size instead, blitted at a whole device
// pixel. The cache is bounded: when it fills it starts over.
struct GlyphRasterKey {
    QString name;
    // Holds no translucency: paint() applies the alpha as opacity, so one image serves every
    // opacity.
    QRgb rgb;
    int weight;
    int width64;  // device size in 1/64 px
    int height64;
    int scale64;  // device pixels per logical pixel, in 1/64
    bool operator==(const GlyphRasterKey&) const = default;
};

// Must use no field that operator== leaves out, or equal keys could hash differently and miss the
// cache.
size_t qHash(const GlyphRasterKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.rgb, key.weight, key.width64, key.height64, key.scale64);
}

constexpr qsizetype kGlyphRasterCacheSize = 512;

// The returned reference points into the cache and lasts only until a later call inserts or
// clears, so it must be used at once, under the lock. The renderer is used only on a miss and must
// match the key's name, colour and weight.
const QImage& glyphRaster(QSvgRenderer& renderer, const GlyphRasterKey& key) {
    static QHash<GlyphRasterKey, QImage> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    if (cache.size() >= kGlyphRasterCacheSize) {
        cache.clear();
    }
    const double width = key.width64 / 64.0;
    const double height = key.height64 / 64.0;
    // Rounded up to whole pixels while the glyph keeps its exact size: a width of 19.2 px gives a
    // 20 px image with the last column partly filled.
    QImage image(int(std::ceil(width)), int(std::ceil(height)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);  // in device pixels: the ratio is set once the glyph is drawn
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, width, height));
    }
    // Makes the image draw at its logical size: 30 px at a ratio of 1.5 cover 20 units.
    image.setDevicePixelRatio(key.scale64 / 64.0);
    return *cache.insert(key, std::move(image));
}

// Holds a name and optional colours but no pixels. The colour is chosen at each drawing, and
// pixmap requests go through scaledPixmap() to the same paint().
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, Icons::IconColors colors, IconWeight weight)
        : m_name(std::move(name)), m_colors(colors), m_weight(weight) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Uses the largest centred square: a 40 x 24 rectangle gives a side of 24, starting 8 in
        // from the left.
        const double side = std::min(rect.width(), rect.height());
        const QRectF box(rect.x() + (rect.width() - side) / 2,
                         rect.y() + (rect.height() - side) / 2, side, side);
        Icons::paint(*painter, box, m_name, colorFor(mode, state), m_weight);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // Qt hands over the size in device pixels already (the logical size times `scale`).
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        pm.setDevicePixelRatio(scale);
        QPainter p(&pm);
        // The painter works in logical units once the ratio is set: 32 px at scale 2 are painted
        // as 16 x 16.
        const QSizeF logical = QSizeF(size) / scale;
        paint(&p, QRect(QPoint(0, 0), logical.toSize()), mode, state);
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_colors, m_weight); }
    QString key() const override { return QStringLiteral("sondrelix-symbol"); }
    QString iconName() override { return m_name; }
    bool isNull() override { return !Icons::exists(m_name); }

private:
    QColor colorFor(QIcon::Mode mode, QIcon::State state) const {
        const Theme& theme = Theme::current();
        // Tested before the On state, so a checked icon that is disabled gets the disabled colour.
        if (mode == QIcon::Disabled) {
            return m_colors.disabled.value_or(theme.textFaint);
        }
        if (state == QIcon::On) {
            return m_colors.checked.value_or(theme.accent);
        }
        return m_colors.normal.value_or(theme.textPrimary);
    }

    QString m_name;
    Icons::IconColors m_colors;
    IconWeight m_weight;
};

}  // namespace

double iconStrokeWidth(IconWeight weight) {
    switch (weight) {
        case IconWeight::Light:
            return 1.4;
        case IconWeight::Regular:
            return 1.75;
        case IconWeight::Semibold:
            return 2.1;
        case IconWeight::Bold:
            return 2.5;
    }
    return 1.75;
}

namespace Icons {

bool exists(QStringView name) {
    // Looks only at the symbol table, not at the caches, so it needs no lock and logs nothing.
    const QByteArray utf8 = name.toUtf8();
    return symbolFile(std::string_view(utf8.constData(), size_t(utf8.size()))).has_value();
}

QByteArray svg(QStringView name, QColor color, IconWeight weight) {
    const std::lock_guard lock(g_iconsMutex);
    const auto path = resourceFor(name);
    if (!path) {
        return {};
    }
    // Implicitly shared with the cache; the replacements below detach this copy, so the cached
    // text keeps its placeholders for other colours and weights.
    QByteArray data = rawSvg(*path);
    // QtSvg resolves currentColor from the SVG's own colour property, which nothing sets, so
    // the colour is written into the text. Alpha is applied by the painter instead.
    data.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Matches this exact attribute text only, so a glyph without it looks the same at every
    // weight.
    data.replace("stroke-width=\"2\"",
                 "stroke-width=\"" + QByteArray::number(iconStrokeWidth(weight)) + "\"");
    return data;
}

void paint(QPainter& painter, const QRectF& box, QStringView name, QColor color,
           IconWeight weight) {
    if (box.isEmpty() || color.alpha() == 0) {
        return;
    }
    const std::lock_guard lock(g_iconsMutex);
    QSvgRenderer* renderer = rendererFor(name, color, weight);
    if (renderer == nullptr) {
        return;
    }
    // Snap the origin to a device pixel: a glyph straddling pixels looks soft.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Maps to device pixels, the ratio included, which rounding to whole pixels needs.
    const QTransform& t = painter.deviceTransform();
    QPointF device = t.map(box.topLeft());
    const QPointF snapped(std::round(device.x()), std::round(device.y()));
    // Takes the shift back to logical units. At scale 2 a left edge of 10.3 maps to 20.6 and
    // rounds to 21, so the box moves by 0.4 / 2 = 0.2 to 10.5. With a quarter turn m11 is zero,
    // and the device ratio is the divisor instead.
    QRectF target = box.translated((snapped - device) / (t.m11() != 0 ? t.m11() : dpr));
    painter.save();
    // Multiplied, so an opacity the caller has set still counts.
    painter.setOpacity(painter.opacity() * color.alphaF());
    const double scale = t.m11();
    // True only for an even, unmirrored scale without rotation or shear; under any other transform
    // a kept image would have to be resampled.
    const bool plainScale = t.type() <= QTransform::TxScale && scale > 0 && t.m22() == scale;
    const QPaintEngine* engine = painter.paintEngine();
    if (plainScale && engine != nullptr && engine->type() == QPaintEngine::Raster) {
        const GlyphRasterKey key{name.toString(),
                                 color.rgb(),
                                 int(weight),
                                 int(std::lround(target.width() * scale * 64)),
                                 int(std::lround(target.height() * scale * 64)),
                                 int(std::lround(scale * 64))};
        // The scale must be an exact multiple of 1/64, or the image's ratio would not match the
        // painter's. 1.25 gives 80 and passes; 1.1 gives 70.4, is stored as 70, and falls through
        // to the vectors. Sizes that round to zero do so too.
        if (key.width64 > 0 && key.height64 > 0 && key.scale64 == scale * 64) {
            painter.drawImage(target.topLeft(), glyphRaster(*renderer, key));
            painter.restore();
            return;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, target);
    painter.restore();
}

QPixmap pixmap(QStringView name, QColor color, double logicalPx, double dpr, IconWeight weight) {
    if (!exists(name)) {
        const std::lock_guard lock(g_iconsMutex);
        resourceFor(name);  // logs the unknown name once
        return {};
    }
    // At least one pixel, so a tiny size still gives a usable pixmap.
    const int devicePx = std::max(1, int(std::lround(logicalPx * dpr)));
    QPixmap pm(devicePx, devicePx);
    pm.fill(Qt::transparent);
    pm.setDevicePixelRatio(dpr);
    QPainter p(&pm);
    // The box is computed back from the rounded pixel count, so it fills the pixmap exactly: 15
    // points at 1.5 give 22.5, rounded to 23 px, and a box of about 15.33.
    paint(p, QRectF(0, 0, devicePx / dpr, devicePx / dpr), name, color, weight);
    return pm;
}

QIcon icon(QStringView name, IconColors colors, IconWeight weight) {
    // QIcon takes ownership of the engine. The name is copied into a QString because the icon may
    // outlive the text behind the view.
    return QIcon(new SymbolIconEngine(name.toString(), colors, weight));
}

}  // namespace Icons
