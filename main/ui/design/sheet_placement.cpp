// SPDX-License-Identifier: MIT
#include "ui/design/sheet_placement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "ui/design/sheet_rules.h"

namespace {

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
        const QScreen* screen = m_window->screen();
        const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
        // Before the first show the frame is not known yet: the widget's own size stands in.
        const QSize frame =
            m_sheet->isVisible() ? m_sheet->frameGeometry().size() : m_sheet->size();
        m_sheet->move(sheetTopLeft(frame, m_window->frameGeometry(), available));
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

void keepSheetCentred(QWidget* sheet, QWidget* window) {
    if (sheet == nullptr || window == nullptr) {
        return;
    }
    auto* placement = new SheetPlacement(sheet, window->window());
    placement->place();
}
