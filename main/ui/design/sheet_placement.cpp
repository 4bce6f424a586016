// SPDX-License-Identifier: MIT
#include "ui/design/sheet_placement.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "ui/design/sheet_rules.h"

namespace {

constexpr char kScrollsInside[] = "sondrelixSheetScrollsInside";
constexpr char kPlacementName[] = "sondrelixSheetPlacement";
constexpr char kWatcherName[] = "sondrelixDialogWatcher";

// The frame a window manager has drawn around `widget`'s window: known once the window is
// exposed (mapped), since a window manager frames a window before it maps it. Qt reports no frame
// before that, and on a platform without frames (offscreen) a frame of 0 is the real one.
std::optional<QMargins> drawnFrame(const QWidget* widget) {
    const QWindow* handle = widget->windowHandle();
    if (handle == nullptr || !handle->isExposed()) {
        return std::nullopt;
    }
    return handle->frameMargins();
}

class SheetPlacement : public QObject {
public:
    SheetPlacement(QWidget* sheet, QWidget* window)
        : QObject(sheet), m_sheet(sheet), m_window(window) {
        setObjectName(QLatin1String(kPlacementName));
        sheet->installEventFilter(this);
        window->installEventFilter(this);
    }
    ~SheetPlacement() override {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
        if (m_windowHandle) {
            m_windowHandle->removeEventFilter(this);
        }
    }

    // Places the shown sheet on its window; a sheet not shown yet is placed when it shows, once
    // its own size is settled.
    void place() {
        if (!m_sheet || !m_window || !m_sheet->isVisible() || !m_window->isVisible()) {
            return;
        }
        watchWindows();
        m_placedWindowFrame = windowFrame();
        m_placedSheetFrame = sheetFrame();
        const QRect outer = m_window->geometry().marginsAdded(m_placedWindowFrame);
        fitInWindow(outer.height() - m_placedSheetFrame.top() - m_placedSheetFrame.bottom());
        const QScreen* screen = m_window->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
        const QPoint frameTopLeft =
            sheetTopLeft(m_sheet->size().grownBy(m_placedSheetFrame), outer, available);
        // The sheet's own area, inside the frame: the window system positions that, and Qt's
        // idea of the frame can lag behind the window manager's.
        const QRect geometry(
            frameTopLeft + QPoint(m_placedSheetFrame.left(), m_placedSheetFrame.top()),
            m_sheet->size());
        if (geometry != m_sheet->geometry()) {
            m_sheet->setGeometry(geometry);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_sheet && (type == QEvent::Show || type == QEvent::Resize)) {
            place();
        } else if (watched == m_window && m_sheet && m_sheet->isVisible()
                   && (type == QEvent::Move || type == QEvent::Resize)) {
            place();
        } else if ((watched == m_sheet && type == QEvent::Move)
                   || ((watched == m_sheetHandle || watched == m_windowHandle)
                       && type == QEvent::Expose)) {
            // A frame drawn (or changed) since the sheet was placed: placed again with it. A
            // move alone (the person dragging the sheet) leaves it where it was put.
            if (m_sheet && m_window && m_sheet->isVisible()
                && (windowFrame() != m_placedWindowFrame || sheetFrame() != m_placedSheetFrame)) {
                place();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The window's frame: the drawn one, else the last one drawn, else a typical title bar.
    QMargins windowFrame() {
        if (const auto drawn = drawnFrame(m_window)) {
            m_windowFrame = *drawn;
        }
        return m_windowFrame.value_or(kTypicalFrame);
    }

    // The sheet's frame: the drawn one, else the window's (one window manager draws both alike).
    QMargins sheetFrame() {
        if (const auto drawn = drawnFrame(m_sheet)) {
            m_sheetFrame = *drawn;
        }
        return m_sheetFrame ? *m_sheetFrame : windowFrame();
    }

    // The windows' exposures tell when their frames are known; their handles exist once shown.
    void watchWindows() {
        if (QWindow* handle = m_sheet->windowHandle(); handle != m_sheetHandle) {
            m_sheetHandle = handle;
            if (handle != nullptr) {
                handle->installEventFilter(this);
            }
        }
        if (QWindow* handle = m_window->windowHandle(); handle != m_windowHandle) {
            if (m_windowHandle) {
                m_windowHandle->removeEventFilter(this);
            }
            m_windowHandle = handle;
            if (handle != nullptr) {
                handle->installEventFilter(this);
            }
        }
    }

    // A sheet's frame is never taller than its window's: one taller covers the window's title bar
    // and runs past its bottom. `room` is the height the sheet's own area may take inside the
    // window's frame. A sheet that scrolls what it holds (sheetScrollsInside) takes its own
    // height where the window has room for it and the window's where not; any other keeps its
    // height within the window's, and never goes below its least.
    void fitInWindow(int room) {
        const int most = std::max(m_sheet->minimumHeight(), room);
        const int own = m_sheet->property(kScrollsInside).toBool()
                            ? std::max(m_sheet->sizeHint().height(), m_sheet->minimumHeight())
                            : m_sheet->height();
        const int height = std::min(own, most);
        if (height != m_sheet->height()) {
            m_sheet->resize(m_sheet->width(), height);
        }
    }

    // Until a window manager has drawn a frame (Qt reports none before), one with a typical title
    // bar stands in: taken as none, a sheet as high as its window covered the window's title bar
    // and ran past its bottom by as much.
    static constexpr QMargins kTypicalFrame{0, 30, 0, 0};

    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_sheetHandle;
    QPointer<QWindow> m_windowHandle;
    std::optional<QMargins> m_windowFrame;
    std::optional<QMargins> m_sheetFrame;
    QMargins m_placedWindowFrame;
    QMargins m_placedSheetFrame;
};

// Every dialog shown over a window is placed as a sheet on it.
class DialogWatcher : public QObject {
public:
    explicit DialogWatcher(QObject* parent) : QObject(parent) {
        setObjectName(QLatin1String(kWatcherName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog != nullptr && dialog->isWindow() && dialog->parentWidget() != nullptr
                && (dialog->windowType() == Qt::Dialog || dialog->windowType() == Qt::Sheet)) {
                keepSheetCentred(dialog, dialog->parentWidget());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void sheetScrollsInside(QWidget* sheet) {
    sheet->setProperty(kScrollsInside, true);
}

void keepSheetCentred(QWidget* sheet, QWidget* window) {
    if (sheet == nullptr || window == nullptr) {
        return;
    }
    auto* placement =
        sheet->findChild<QObject*>(QLatin1String(kPlacementName), Qt::FindDirectChildrenOnly);
    if (placement == nullptr) {
        placement = new SheetPlacement(sheet, window->window());
    }
    static_cast<SheetPlacement*>(placement)->place();
}

void placeDialogsOnTheirWindows(QApplication& app) {
    if (app.findChild<QObject*>(QLatin1String(kWatcherName), Qt::FindDirectChildrenOnly)
        == nullptr) {
        app.installEventFilter(new DialogWatcher(&app));
    }
}
