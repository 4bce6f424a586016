// SPDX-License-Identifier: MIT
#include "ui/design/audit_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace {

// Names widgets for the layout audit through dynamic properties and keeps the last frame seen for
// each tag in one process-wide store. auditFrame() writes the properties and, with the audit on,
// installs a shared event filter that turns moves, resizes and shows into stored frames.
// recordAll() takes the same path on demand, while record() stores a frame with no window behind
// it. Readers get either the whole store or the frames that still match their window's present
// size.
const char* const kKeyProperty = "sondrelixAuditKey";
const char* const kNameProperty = "sondrelixAuditName";
const char* const kIdProperty = "sondrelixAuditId";
const char* const kMayElideProperty = "sondrelixAuditMayElide";

// The window a frame was recorded in, and that window's size then.
struct Under {
    // Becomes null when the window is destroyed, so a stored frame can outlive its window without
    // leaving a dangling pointer.
    QPointer<const QWidget> window;
    QSize size;
};

struct Store {
    std::map<QString, std::vector<QRectF>> frames;
    std::map<QString, Under> under;
};

Store& store() {
    static Store instance;
    return instance;
}

// Writes both maps under the same key; framesAtWindowSize() relies on this, since its at() would
// throw for a frame without an entry in `under`.
void keep(const QString& key, const QRectF& frame, Under under) {
    Store& s = store();
    s.frames[key] = {frame};
    s.under[key] = std::move(under);
}

QRectF windowFrame(const QWidget* widget) {
    const QWidget* window = widget->window();
    const QPoint origin = widget == window ? QPoint(0, 0) : widget->mapTo(window, QPoint(0, 0));
    return QRectF(QPointF(origin), QSizeF(widget->size()));
}

void recordWidget(const QWidget* widget) {
    const QWidget* window = widget->window();
    keep(AuditTags::key(widget->property(kNameProperty).toString(),
                        widget->property(kIdProperty).toString(), QString()),
         windowFrame(widget), {window, window->size()});
}

class AuditRecorder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
                if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isVisible()) {
                    // A hidden widget is passed over, so it keeps the frame from when it was last
                    // visible.
                    recordWidget(widget);
                }
                break;
            default:
                break;
        }
        // False lets the event go on to the widget, which still has to handle it.
        return false;
    }
};

AuditRecorder* recorder() {
    static AuditRecorder* instance = new AuditRecorder(QCoreApplication::instance());
    return instance;
}

}  // namespace

namespace AuditTags {

bool enabled() {
    static const bool on = qEnvironmentVariableIsSet("SONDRELIX_LAYOUT_AUDIT");
    return on;
}

QString key(const QString& name, const QString& id, const QString& uid) {
    return name + QLatin1Char('#') + (id.isEmpty() ? uid : id);
}

QString makeUid() {
    // The first group of a UUID has eight digits, so six characters never reach a hyphen:
    // "3f2a9c1b-…" gives "3F2A9C".
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper();
}

void record(const QString& name, const QString& id, const QRectF& frame) {
    // The id passed here is already resolved (the uid stands in for an empty id).
    keep(key(name, id, QString()), frame, {});
}

const std::map<QString, std::vector<QRectF>>& frames() {
    return store().frames;
}

std::map<QString, std::vector<QRectF>> framesAtWindowSize(const QWidget* window) {
    const Store& s = store();
    std::map<QString, std::vector<QRectF>> current;
    for (const auto& [k, rects] : s.frames) {
        const Under& under = s.under.at(k);
        // Both tests are needed: a frame from a closed 800 by 600 window also has a null pointer,
        // but its size is kept, so it is not taken for one recorded by hand and is dropped below.
        const bool recordedByHand = under.size.isEmpty() && under.window.isNull();
        if (window != nullptr && !recordedByHand && under.window != window) {
            continue;
        }
        if (recordedByHand || (under.window && under.window->size() == under.size)) {
            current.emplace(k, rects);
        }
    }
    return current;
}

void recordAll() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->property(kKeyProperty).toString().isEmpty() && widget->isVisible()) {
            recordWidget(widget);
        }
    }
}

QString keyOf(const QWidget* widget) {
    return widget->property(kKeyProperty).toString();
}

bool mayElide(const QWidget* widget) {
    return widget->property(kMayElideProperty).toBool();
}

}  // namespace AuditTags

QWidget* auditFrame(QWidget* widget, const QString& name, const QString& id) {
    if (widget == nullptr) {
        return widget;
    }
    const QString resolvedId = id.isEmpty() ? AuditTags::makeUid() : id;
    widget->setProperty(kNameProperty, name);
    widget->setProperty(kIdProperty, resolvedId);
    widget->setProperty(kKeyProperty, AuditTags::key(name, resolvedId, QString()));
    if (AuditTags::enabled()) {
        // Installing the same filter again only moves it to the front, so tagging a widget twice
        // does not record each event twice.
        widget->installEventFilter(recorder());
    }
    return widget;
}

void markMayElide(QWidget* widget) {
    if (widget != nullptr) {
        widget->setProperty(kMayElideProperty, true);
    }
}
