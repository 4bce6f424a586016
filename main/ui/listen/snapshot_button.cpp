// SPDX-License-Identifier: MIT
#include "ui/listen/snapshot_button.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QThreadPool>
#include <QVBoxLayout>

#include "core/common/queued_call.h"
#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "ui/design/folder_opener.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/popover.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/plot_button.h"
#include "ui/listen/snapshot_card.h"
#include "ui/listen/snapshot_rules.h"

// Takes a picture of the reception and saves it without holding up the window. take() renders the
// card on the calling thread, since widgets must be painted there, then hands the finished image
// to a one-thread pool that encodes and writes it. The result travels back through a queued call,
// which opens the popover on success and emits saved() either way. Only plain values cross to the
// worker besides the pointer to the button, so the card can be gone before the write begins.
SnapshotButton::SnapshotButton(RadioEngine& radio, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    m_button = new PlotButton(QStringLiteral("camera"), QString(), QSize(22, 18), this);
    m_button->setToolTip(QStringLiteral("Take a picture of the spectrum and waterfall to share"));
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { take(); });
    auto refresh = [this] {
        // take() does not look at the activity itself; this is what limits clicks to listening and
        // replaying.
        const auto a = m_radio.activity();
        m_button->setEnabled(a == Activity::listening || a == Activity::replaying);
    };
    connect(&m_radio, &RadioEngine::activityChanged, this, refresh);
    refresh();
}

QThreadPool& SnapshotButton::writer() {
    // Made at the first use and deliberately not deleted: the static is a pointer, so no
    // destructor waits for the pool when the program's statics are torn down.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

QString SnapshotButton::save(const QImage& image, const QString& folder, const QString& stem) {
    if (image.isNull() || !QDir().mkpath(folder)) {
        return {};
    }
    // Encoding goes to memory first, so a picture that cannot be encoded leaves no file behind.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    // The free name is looked up here but taken only at commit, so two overlapping saves could
    // pick the same one. That is why calls must run one after the other.
    const QString name = Recordings::uniqueFileName(folder, stem, {QStringLiteral(".png")});
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and renames it in commit(). A short write or a failed
    // commit therefore leaves nothing half-written under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        return {};
    }
    return path;
}

bool SnapshotButton::take() {
    // One time for both the card and the file name, so the two agree even if rendering runs past a
    // full second.
    const QDateTime when = QDateTime::currentDateTime();
    SnapshotCard card(m_radio, when);
    const QImage image = card.render(2.0);
    // Nothing was queued in this case, so saved() is not emitted. A true result means that the
    // write was queued, not that it worked.
    if (image.isNull()) {
        return false;
    }
    const QString folder = snapshot_rules::folder(AppPaths::pictures());
    const QString stem = snapshot_rules::fileStem(when, m_radio.currentTitle());
    QPointer<SnapshotButton> self(this);
    writer().start([self, image, folder, stem] {
        const QString path = save(image, folder, stem);
        if (self.isNull()) {
            return;
        }
        queuedCall(self.data(), [self, path, image] {
            // The button can be destroyed between the queuing and the running of this call.
            if (self.isNull()) {
                return;
            }
            if (!path.isEmpty()) {
                self->showPopover(path, image);
            }
            Q_EMIT self->saved(path);
        });
    });
    return true;
}

void SnapshotButton::showPopover(const QString& path, const QImage& image) {
    // A new shot replaces the popover of the one before; with none left the pointer is null and
    // the delete does nothing.
    delete m_popover;
    m_popover = new Popover(m_button, PopoverEdge::below);
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s);
    auto* picture = new QLabel(content);
    // Scaled in device pixels and then marked with the ratio: at 1.5 the pixmap is 480 pixels wide
    // and still takes 320 units, sharp on a dense screen.
    QPixmap pixmap = QPixmap::fromImage(
        image.scaledToWidth(static_cast<int>(320 * devicePixelRatioF()), Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    picture->setPixmap(pixmap);
    column->addWidget(picture);
    column->addWidget(new ThemedLabel(QStringLiteral("Saved to Pictures ▸ Sondrelix Snapshots"),
                                      TypeScale::caption(), TextRole::Dim, content));
    auto* row = new QHBoxLayout();
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    auto* show = new QPushButton(QStringLiteral("Show in file manager"));
    row->addWidget(copy);
    row->addWidget(show);
    row->addStretch(1);
    column->addLayout(row);
    // The button is also the context object, so the connection ends with it. The captured image is
    // the full-size one, not the preview above.
    connect(copy, &QAbstractButton::clicked, copy, [copy, image] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setImage(image);
        copy->setText(QStringLiteral("Copied"));
    });
    connect(show, &QAbstractButton::clicked, show,
            [show, path] { revealOrSay(show->window(), path); });
    m_popover->setContent(content);
    m_popover->open();
}

void SnapshotButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& t = themeFor(this);
    // The stroke is the one colour here that comes from the theme, so its value serves as the
    // cache key beside the size.
    m_panel.draw(painter, size(), QString::number(t.stroke.rgba()), [this, &t](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedPanel(p, rect(), 6, withOpacity(Qt::black, 0.55), t.stroke, 0.5);
    });
}
