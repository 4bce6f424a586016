// SPDX-License-Identifier: MIT
#include "ui/design/sheet_placement.h"

#include <algorithm>

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "ui/design/sheet_rules.h"

namespace {

constexpr char kScrollsInside[] = "sondrelixSheetScrollsInside";

class SheetPlacement : public QObject {
public:
    SheetPlacement(QWidget* sheet, QWidget* window)
        : QObject(sheet), m_sheet(sheet), m_window(window) {
        sheet->installEventFilter(this);
        window->installEventFilter(this);
    }
    ~SheetPlacement() override {
        if (m_window) {
            m_window->removeEventFilter(this);
        }
    }

    void place() {
        if (!m_sheet || !m_window) {
            return;
        }
        fitInWindow();
        const QScreen* screen = m_window->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
        // Before the first show the frame is not known yet: the widget's own size stands in.
        const QSize frame =
            m_sheet->isVisible() ? m_sheet->frameGeometry().size() : m_sheet->size();
        m_sheet->move(sheetTopLeft(frame, m_window->frameGeometry(), available));
    }

    // A sheet is never taller than its window: one taller covers the window's title bar and runs
    // past its bottom. A sheet that scrolls what it holds (sheetScrollsInside) takes its own
    // height where the window has room for it and the window's height where not; any other keeps
    // its height within the window's, and never goes below its least.
    void fitInWindow() {
        const int frame =
            m_sheet->isVisible() ? m_sheet->frameGeometry().height() - m_sheet->height() : 0;
        const int room =
            std::max(m_sheet->minimumHeight(), m_window->frameGeometry().height() - frame);
        const int own = m_sheet->property(kScrollsInside).toBool()
                            ? std::max(m_sheet->sizeHint().height(), m_sheet->minimumHeight())
                            : m_sheet->height();
        const int height = std::min(own, room);
        if (height != m_sheet->height()) {
            m_sheet->resize(m_sheet->width(), height);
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
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_window;
};

}  // namespace

void sheetScrollsInside(QWidget* sheet) {
    sheet->setProperty(kScrollsInside, true);
}

void keepSheetCentred(QWidget* sheet, QWidget* window) {
    if (sheet == nullptr || window == nullptr) {
        return;
    }
    auto* placement = new SheetPlacement(sheet, window->window());
    placement->place();
}
