// SPDX-License-Identifier: MIT
#include "ui/activity/activity_channel_list.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/activity/activity_channel_delegate.h"
#include "ui/activity/activity_channel_model.h"
#include "ui/design/confirmation.h"
#include "ui/design/empty_state.h"
#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

namespace {

// Return and Space select the current row, as a click does. The view shows every row and the
// screen scrolls it, so a row the keys move to is brought into the screen's view.
class ChannelListView : public QListView {
public:
    using QListView::QListView;
    // Called with the row number for Return, Enter or Space. While it is unset, those keys go to
    // QListView like the others.
    std::function<void(int)> activate;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
             || event->key() == Qt::Key_Space)
            && currentIndex().isValid() && activate) {
            activate(currentIndex().row());
            return;
        }
        // The base class moves the current row, so comparing before and after tells whether the
        // key did anything; the screen is not scrolled for keys that leave the row where it was.
        const QModelIndex before = currentIndex();
        QListView::keyPressEvent(event);
        if (currentIndex().isValid() && currentIndex() != before) {
            showInEnclosingScroll(visualRect(currentIndex()));
        }
    }

private:
    // Looks for the nearest QScrollArea among the ancestors, as this view has no scrolling of its
    // own to do. Outside a scroll area it does nothing.
    void showInEnclosingScroll(const QRect& row) {
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
                // ensureVisible expects coordinates of the scrolled widget, while the row's
                // rectangle is in the viewport's.
                const QPoint centre = viewport()->mapTo(area->widget(), row.center());
                // Half the row's height as a margin around its centre brings in the whole row: an
                // item 56 high asks for 28 plus Space::s above and below.
                area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + int(Space::s));
                return;
            }
        }
    }
};

}  // namespace

// Builds the header, the list and the empty state, and turns the row numbers reported by the
// delegate and the keyboard into frequencies before they leave this widget. The model must exist
// before the delegate, which keeps a pointer to it. The profile function goes to the model and the
// clock to the delegate.
ActivityChannelList::ActivityChannelList(std::function<WeekProfile(double)> profileOf,
                                         WallClock clock, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Space::s);

    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s);
    header->addWidget(new ThemedLabel(QStringLiteral("Channels"), TypeScale::headline(),
                                      TextRole::Primary, this));
    header->addStretch(1);
    m_sort = new QComboBox(this);
    m_sort->setAccessibleName(QStringLiteral("Sort"));
    for (ActivitySort s : allSorts()) {
        m_sort->addItem(sortRawValue(s));
    }
    // The activated signal fires for a user's choice only, so setChannels can set the picker
    // without this sending a sort request back. The item text doubles as the stored value, and a
    // text that maps to no sort is ignored.
    connect(m_sort, &QComboBox::activated, this, [this](int i) {
        if (auto s = sortFromRawValue(m_sort->itemText(i))) {
            Q_EMIT sortChosen(*s);
        }
    });
    header->addWidget(m_sort);
    auto* clear = new QToolButton(this);
    clear->setAutoRaise(true);
    clear->setIcon(Icons::icon(u"trash", {themeFor(this).textDim, std::nullopt, std::nullopt}));
    clear->setToolTip(QStringLiteral("Forget all activity history"));
    clear->setAccessibleName(QStringLiteral("Forget all activity history"));
    connect(clear, &QToolButton::clicked, this, &ActivityChannelList::askToClear);
    m_clear = clear;
    header->addWidget(clear);
    layout->addLayout(header);

    m_model = new ActivityChannelModel(std::move(profileOf), this);
    m_delegate = new ActivityChannelDelegate(m_model, std::move(clock), this);
    auto* view = new ChannelListView(this);
    // The keyboard route to the same signal that the delegate's selectRequested leads to.
    view->activate = [this](int row) { Q_EMIT selectRequested(m_model->row(row).frequency); };
    m_view = view;
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    // The highlighted row comes from the model's isSelected. The view's current index serves just
    // the keyboard, so Qt's own selection stays off.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    // Together with the hover attribute this lets the view follow the pointer with no button held,
    // which the delegate's hover background needs.
    m_view->setMouseTracking(true);
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_view->viewport()->setAutoFillBackground(false);
    // Every row shows: the screen scrolls the list with the cards beside or above it.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setAccessibleName(QStringLiteral("Channels"));
    connect(m_view, &QWidget::customContextMenuRequested, this, &ActivityChannelList::showMenu);
    connect(m_delegate, &ActivityChannelDelegate::selectRequested, this,
            [this](int row) { Q_EMIT selectRequested(m_model->row(row).frequency); });
    // Asks for the opposite of the state the row shows. The row itself is not changed here; it
    // shows a new state once setChannels brings it.
    connect(m_delegate, &ActivityChannelDelegate::alertRequested, this, [this](int row) {
        const ActivityChannelRow& r = m_model->row(row);
        Q_EMIT alertRequested(r.frequency, !r.alert);
    });
    connect(m_delegate, &ActivityChannelDelegate::listenRequested, this, [this](int row) {
        const ActivityChannelRow& r = m_model->row(row);
        Q_EMIT listenRequested(r.frequency, r.presetID, r.mode);
    });
    layout->addWidget(m_view);

    const EmptyListText empty = emptyChannelListText(0);
    m_empty = new EmptyState(QStringLiteral("antenna.radiowaves.left.and.right"), empty.title,
                             empty.text, this);
    m_empty->setMinimumHeight(0);  // stacked in a short window it shrinks with its card
    layout->addWidget(m_empty, 1);
    // In a card taller than its rows the rows stay under the header; the empty state, while it
    // shows, takes the height instead.
    layout->addStretch(0);
}

// Changing the flag alone repaints nothing, so the viewport is updated to add or remove the on-air
// marks at once.
void ActivityChannelList::setScanning(bool scanning) {
    m_delegate->setScanning(scanning);
    m_view->viewport()->update();
}

// Replaces the rows and puts the keyboard position back. The position is kept by row number, so
// after a re-sort it may stand on another channel; if the list is now too short, it stays unset.
void ActivityChannelList::setChannels(const std::vector<const ChannelActivity*>& channels,
                                      std::optional<double> selected, ActivitySort sort) {
    m_sort->setCurrentText(sortRawValue(sort));
    // Must be read before setRows, because resetting the model clears the view's current index.
    const int current = m_view->currentIndex().row();
    m_model->setRows(channels, selected);
    if (current >= 0 && current < m_model->rowCount()) {
        m_view->setCurrentIndex(m_model->index(current));
    }
    m_view->setVisible(!channels.empty());
    m_empty->setVisible(channels.empty());
    // Needs the new row count, so it comes after setRows.
    fitWholeList();
}

// The view has no scroll bars, so it must be tall enough for its rows: 10 rows need 10 * 56 = 560.
// A smaller height would put the last rows out of reach.
void ActivityChannelList::fitWholeList() {
    const int rows = m_model->rowCount();
    m_view->setFixedHeight(
        rows * (ActivityChannelDelegate::kRowHeight + ActivityChannelDelegate::kRowGap));
}

void ActivityChannelList::setEmptyText(const EmptyListText& text) {
    m_empty->titleLabel()->setText(text.title);
    m_empty->textLabel()->setText(text.text);
}

// The row is copied, and the actions capture that copy, because the list may be rebuilt while the
// menu is open; a choice then still concerns the channel the menu was opened for. The menu deletes
// itself when it closes, so the caller must not keep the pointer beyond that.
QMenu* ActivityChannelList::menuForRow(int row) {
    const ActivityChannelRow r = m_model->row(row);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(alertMenuTitle(r.alert), this,
                    [this, r] { Q_EMIT alertRequested(r.frequency, !r.alert); });
    menu->addAction(ActivityText::kListen, this,
                    [this, r] { Q_EMIT listenRequested(r.frequency, r.presetID, r.mode); });
    menu->addSeparator();
    menu->addAction(ActivityText::kForgetChannel, this,
                    [this, r] { Q_EMIT forgetRequested(r.frequency); });
    return menu;
}

void ActivityChannelList::showMenu(const QPoint& at) {
    QModelIndex index = m_view->indexAt(at);
    QPoint where = at;
    if (!index.isValid()) {
        // The Menu key: the current row's menu, at that row.
        index = m_view->currentIndex();
        if (!index.isValid()) {
            return;
        }
        where = m_view->visualRect(index).center();
    }
    // popup returns at once, so sweeps keep updating the list while the menu is open. The position
    // is in viewport coordinates and must be mapped from there.
    menuForRow(index.row())->popup(m_view->viewport()->mapToGlobal(where));
}

// Allows one confirmation at a time: further clicks on the button do nothing while a box is open.
// The history is not touched here; clearConfirmed merely reports the answer.
void ActivityChannelList::askToClear() {
    if (m_confirm) {
        return;
    }
    m_confirm = askToConfirm(
        this,
        Confirmation{ActivityText::kClearTitle, ActivityText::kClearMessage,
                     ActivityText::kClearButton},
        [this] { Q_EMIT clearConfirmed(); }, this);
    // Forgets the box when it is destroyed, however it was closed; otherwise the check above would
    // block the button from then on.
    connect(m_confirm, &QObject::destroyed, this, [this] { m_confirm = nullptr; });
}
