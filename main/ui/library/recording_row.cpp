// SPDX-License-Identifier: MIT
#include "ui/library/recording_row.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "core/common/formatters.h"
#include "core/library/library.h"
#include "core/library/transcriber.h"
#include "ui/design/audit_text.h"
#include "ui/design/design_geometry.h"
#include "ui/design/icons.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/library/player.h"
#include "ui/library/recording_list_model.h"
#include "ui/library/recording_rules.h"
#include "ui/library/spinner_clock.h"
#include "ui/library/thumbnail.h"
#include "ui/library/thumbnail_cache.h"

using RecordingRules::RowLayout;

// Draws one list row at a time and answers the mouse over it, straight from the model's ListRow
// rather than through data roles. paint, editorEvent and helpEvent compute the same rowLayout from
// the row's width, so what is drawn is what can be clicked or hovered. While painting, each
// spinner adds its rectangle to m_spinners; the shared clock's tick hands that region to the
// viewport, and the repaint fills it again. Missing, playing and transcribing are asked afresh
// from the context on each use, so the view has to repaint when those answers change.
RecordingRow::RecordingRow(Context context, RecordingListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_context(context), m_model(model) {
    connect(SpinnerClock::shared(), &SpinnerClock::ticked, this, &RecordingRow::repaintSpinners);
}

void RecordingRow::repaintSpinners() {
    // The parent doubles as the view to repaint. With any other parent the cast gives null and the
    // noted region is just dropped.
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    if (view != nullptr && !m_spinners.isEmpty()) {
        view->viewport()->update(m_spinners);
    }
    // update() only schedules the paint, so the region is emptied before the spinners draw and
    // note themselves again. One that has stopped or scrolled away is not noted, and drops out by
    // itself.
    m_spinners = QRegion();
}

QSize RecordingRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* row = m_model->row(index.row());
    // A recording takes 52 + 4 = 56 pixels, the gap included; a header takes 30. An index without
    // a row gets the recording's height.
    const double height = row != nullptr && row->recording == nullptr
                              ? RowLayout::kHeaderHeight
                              : RowLayout::kRowHeight + RowLayout::kRowGap;
    return QSize(option.rect.width(), static_cast<int>(height));
}

void RecordingRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const auto* row = m_model->row(index.row());
    if (row == nullptr) {
        return;
    }
    const QWidget* view = option.widget;
    const Theme& theme = themeFor(view);
    painter->save();
    // From here on everything is drawn in the row's own coordinates, as rowLayout gives them.
    // noteSpinner adds the offset back, because m_spinners is kept in the viewport's.
    painter->translate(option.rect.topLeft());
    const double width = option.rect.width();
    const auto noteSpinner = [&](const QRectF& rowRect) {
        // Rounded outwards to whole pixels, so the soft edges of a spinner are repainted too.
        m_spinners += rowRect.translated(option.rect.topLeft()).toAlignedRect();
    };

    if (row->recording == nullptr) {
        paintTextLine(*painter, QRectF(Space::xs, Space::s, width - 2 * Space::xs, 16), row->label,
                      TypeScale::caption(), theme.textDim);
        // Each way out after save() needs its restore(), or the translation would carry over into
        // the next row.
        painter->restore();
        return;
    }

    const Recording& r = *row->recording;
    const RowLayout l = RecordingRules::rowLayout(width);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hover = option.state.testFlag(QStyle::State_MouseOver);
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover: a row that is both gets the stronger tint once, not the two on
    // top of each other.
    if (selected || hover) {
        paintRoundedPanel(*painter, l.background, Radius::medium,
                          withOpacity(theme.textPrimary, selected ? 0.08 : 0.04), Qt::transparent);
    }
    // The ring needs the view itself to hold the keyboard focus, not just the row to be the
    // current one.
    if (option.state.testFlag(QStyle::State_HasFocus) && view != nullptr && view->hasFocus()) {
        paintFocusRing(*painter, l.background.adjusted(1, 1, -1, -1), Radius::medium, theme.accent);
    }

    const RecordingRules::Icon icon = RecordingRules::icon(r);
    const QColor iconColor = icon.blue ? theme.blue : theme.color(icon.bandId);
    Icons::paint(*painter, QRectF(l.icon.center() - QPointF(10, 10), QSizeF(20, 20)), icon.symbol,
                 iconColor);

    // Title, then the star right after it. A title longer than the row (a station's or a
    // person's own words) is cut at its end, and shows whole on hover (helpEvent) and in the
    // detail.
    const QFontMetricsF titleMetrics(TypeScale::bodyStrong());
    // The star's room is taken off before the title is cut, so a long title can't push the star
    // into the thumbnail. The star is then placed by the measured width of the cut title, which
    // keeps it next to a short one.
    const double starRoom = r.starred ? 8 + iconBox(10) : 0;
    const QString title = elideText(titleMetrics, r.title, Qt::ElideRight,
                                    std::max(0.0, l.title.width() - starRoom), MayElide::yes);
    paintTextLine(*painter, l.title, title, TypeScale::bodyStrong(), theme.textPrimary);
    if (r.starred) {
        const double x = l.title.left() + titleMetrics.horizontalAdvance(title) + Space::xs;
        Icons::paint(*painter,
                     QRectF(x, l.title.center().y() - iconBox(10) / 2, iconBox(10), iconBox(10)),
                     QStringLiteral("star.fill"), theme.amber);
    }

    const bool transcribing =
        m_context.transcriber != nullptr && m_context.transcriber->isBusy(r.id);
    // Asked once and used twice: for the status line, and to dim the play glyph further down.
    const bool missing = m_context.library != nullptr && m_context.library->isMissing(r.id);
    const auto status = RecordingRules::statusLine(r, transcribing, missing, QLocale());
    QRectF statusText = l.status;
    QColor statusColor = theme.textDim;
    using Kind = RecordingRules::StatusLine::Kind;
    if (status.kind == Kind::transcribing) {
        const QPointF centre(statusText.left() + 6, statusText.center().y());
        // Asking for the step also keeps the clock running for another tick, so it is done only
        // where a spinner is really drawn.
        Thumbnail::paintSpinner(*painter, centre, 5.5, theme.textDim,
                                SpinnerClock::shared()->step());
        // The box must cover the whole spinner: a radius of 5.5 plus half of the 1.21 pen reaches
        // about 6.1 from the centre, within the 7 noted here. A larger spinner needs a larger box,
        // or its tips would stay unpainted between ticks.
        noteSpinner(QRectF(centre - QPointF(7, 7), QSizeF(14, 14)));
        // The spinner and the bubble icon both fill a slot 12 wide at the left, so the text starts
        // at the same x after either.
        statusText.setLeft(statusText.left() + 12 + Space::xxs);
        statusColor = theme.textFaint;
    } else if (status.kind == Kind::transcript || status.kind == Kind::noWords) {
        Icons::paint(*painter, QRectF(statusText.left(), statusText.center().y() - 6, 12, 12),
                     QStringLiteral("text.bubble"), theme.teal);
        statusText.setLeft(statusText.left() + 12 + Space::xxs);
        statusColor =
            status.kind == Kind::noWords ? theme.textFaint : withOpacity(theme.textPrimary, 0.8);
    } else if (status.kind == Kind::missing) {
        statusColor = theme.amber;
    }
    const QFontMetricsF captionMetrics(TypeScale::caption());
    // A transcript runs as long as the speech did and has one line here: it is cut by design
    // (the detail shows it whole). Every other status line fits a row's width.
    const MayElide may = status.kind == Kind::transcript ? MayElide::yes : MayElide::no;
    paintTextLine(*painter, statusText,
                  elideText(captionMetrics, status.text, Qt::ElideRight, statusText.width(), may),
                  TypeScale::caption(), statusColor);

    const QImage image = m_context.thumbnails->image(r.id);
    // A picture that is there wins over a pending render. Without a picture, only an id in
    // renderPending spins; any other shows the plain empty plate.
    const bool spinning = image.isNull() && m_context.renderPending != nullptr
                          && m_context.renderPending->contains(r.id);
    Thumbnail::paint(*painter, l.thumbnail, Radius::small, image, spinning, theme,
                     spinning ? SpinnerClock::shared()->step() : 0);
    if (spinning) {
        noteSpinner(l.thumbnail);
    }

    paintTextLine(*painter, l.duration, formatDuration(r.duration), TypeScale::number(),
                  theme.textDim, Qt::AlignRight | Qt::AlignVCenter);

    // Band recordings get no button, although the layout still reserves its place, so durations
    // and thumbnails line up across both kinds.
    if (r.kind == Recording::Kind::audio) {
        const bool playing = m_context.player != nullptr && m_context.player->playing() == r.id;
        const QColor face =
            playing ? flatten(withOpacity(theme.accent, 0.22), theme.ink) : buttonFace(theme);
        const QColor edge = playing ? withOpacity(theme.accent, 0.55) : theme.stroke;
        // A missing file only dims the glyph. The button still takes the click, and editorEvent
        // answers it with playRefused.
        const QColor glyph = missing ? theme.textFaint : theme.textPrimary;
        paintRoundedPanel(*painter, l.play, RoundIconGeometry::kRadius, face, edge);
        const double frame = RoundIconGeometry::kFrame;
        Icons::paint(*painter,
                     QRectF(l.play.center() - QPointF(frame / 2, frame / 2), QSizeF(frame, frame)),
                     playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), glyph);
    }
    painter->restore();
}

bool RecordingRow::editorEvent(QEvent* event, QAbstractItemModel* model,
                               const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* row = m_model->row(index.row());
    // The second press of a quick pair arrives as a double click, not as a press, so both are
    // handled; otherwise a fast play and stop would lose its second click. The kind is tested
    // because a band row has a play rectangle but no button in it.
    if (row != nullptr && row->recording != nullptr
        && row->recording->kind == Recording::Kind::audio
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const RowLayout l = RecordingRules::rowLayout(option.rect.width());
        // Relative to the row, to compare with the layout. The signals below carry the
        // untranslated position instead, since their receivers expect the viewport's coordinates.
        const QPointF at = mouse->position() - QPointF(option.rect.topLeft());
        const bool missing =
            m_context.library != nullptr && m_context.library->isMissing(row->recording->id);
        if (mouse->button() == Qt::LeftButton && l.play.contains(at)) {
            const QPoint where = mouse->position().toPoint();
            if (missing) {
                Q_EMIT playRefused(QStringLiteral("This recording's file is missing."), where);
            } else {
                Q_EMIT playClicked(row->recording->id, where);
            }
            return true;  // the button, not the row
        }
    }
    // Other buttons, other events and clicks beside the play button keep the delegate's standard
    // handling.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RecordingRow::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                             const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* row = m_model->row(index.row());
    if (row == nullptr || row->recording == nullptr) {
        // Hides a tip left over from a neighbouring row. True marks the event as handled, here and
        // at the end, so the standard tooltip from the model never takes over.
        QToolTip::hideText();
        return true;
    }
    const RowLayout l = RecordingRules::rowLayout(option.rect.width());
    const QPointF at = QPointF(event->pos()) - QPointF(option.rect.topLeft());
    QString tip;
    // The play button is tested first and only for audio; a band row has nothing to explain there.
    if (row->recording->kind == Recording::Kind::audio && l.play.contains(at)) {
        const bool playing =
            m_context.player != nullptr && m_context.player->playing() == row->recording->id;
        tip = playing ? QStringLiteral("Stop") : QStringLiteral("Play");
    } else if (l.title.contains(at)) {
        // Titles come from outside (station names, file names): never read as markup.
        tip = row->recording->title.toHtmlEscaped();
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPos(), tip, view);
    }
    return true;
}
