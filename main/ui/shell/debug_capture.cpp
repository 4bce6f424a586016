// SPDX-License-Identifier: MIT
#include "ui/shell/debug_capture.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include "core/engine/engine_capture.h"
#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/radio/presets.h"
#include "ui/design/audit_frame.h"
#include "ui/design/audit_scan.h"
#include "ui/design/design_system.h"
#include "ui/shell/capture_replay.h"
#include "ui/shell/capture_rules.h"

namespace {

// The list function lives in a static local and is returned by reference, so setWindowList can
// assign to it and the run reads the same one. It is empty until then, which callers have to test
// before calling it.
std::function<QList<QWidget*>()>& windowList() {
    static std::function<QList<QWidget*>()> list;
    return list;
}

// The list is asked for afresh on every call, so windows opened or closed between two steps are
// taken into account. Null entries and hidden windows are left out.
QList<QWidget*> shownWindows() {
    QList<QWidget*> shown;
    if (windowList()) {
        for (QWidget* window : windowList()()) {
            if (window && window->isVisible()) {
                shown << window;
            }
        }
    }
    return shown;
}

// Flushed after every line, so that a script reading the output through a pipe sees it at once
// instead of when the buffer fills.
void print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// isHidden tells only whether the widget itself was hidden, so a view inside a hidden page would
// count as shown. Walking up the parents catches that case.
bool hiddenInTree(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        if (widget->isHidden()) {
            return true;
        }
    }
    return false;
}

void printTables(QWidget* root) {
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        QRectF clip;
        // The search starts at the parent because an item view is itself a scroll area and would
        // otherwise find itself. Without an enclosing scroll area the clip stays an empty
        // rectangle.
        for (QWidget* up = view->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QAbstractScrollArea*>(up)) {
                clip = scroll->geometry();
                break;
            }
        }
        // Only the rows directly under the view's root index are counted, not the children of a
        // tree; a view without a model counts as 0.
        const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        const QString superview =
            view->parentWidget()
                ? QString::fromLatin1(view->parentWidget()->metaObject()->className())
                : QStringLiteral("none");
        // The frame and the clip are in the coordinates of their respective parents, while the
        // visible rectangle is in the view's own, so the three cannot be compared directly.
        print(CaptureRules::tableLine(rows, view->geometry(), view->visibleRegion().boundingRect(),
                                      hiddenInTree(view), superview, clip));
    }
}

// One capture run: a list of steps, each followed by the pause it asks for.
class CaptureRun : public QObject {
public:
    CaptureRun(RadioEngine& radio, QProcessEnvironment env, DebugCapture::Hooks hooks)
        : m_radio(&radio), m_env(std::move(env)), m_hooks(std::move(hooks)) {
        m_shot = m_env.value(QStringLiteral("SONDRELIX_DEBUG_SHOT"));
    }

    void start() {
        // A zero timer puts the first step on a turn of the event loop, so the caller can finish
        // its own start-up first.
        QTimer::singleShot(0, this, [this] { step(0); });
    }

private:
    // Tells a variable set to nothing from one that is absent. The plain switches go through
    // has(), so an empty value turns them on too.
    std::optional<QString> var(const char* name) const {
        const QString key = QLatin1String(name);
        return m_env.contains(key) ? std::optional<QString>(m_env.value(key)) : std::nullopt;
    }
    bool has(const char* name) const { return var(name).has_value(); }
    std::optional<QSizeF> size() const {
        return CaptureRules::size(var("SONDRELIX_DEBUG_SIZE").value_or(QString()));
    }
    std::optional<double> frequency() const {
        const auto text = var("SONDRELIX_DEBUG_FREQ");
        return text ? CaptureRules::number(*text) : std::nullopt;
    }

    // Each step schedules its successor, so the pauses leave the event loop free to lay out and
    // paint. With this object as context, a pending timer is dropped when the run is destroyed.
    void after(int ms, int next) {
        QTimer::singleShot(ms, this, [this, next] { step(next); });
    }

    void step(int index);
    void applyState();
    void applySize(const std::optional<QSizeF>& size);
    void report();
    void waitForProbe(int checks);
    void capture();
    bool captureWithTool();
    void drawImages();
    void finish();

    // Turns null by itself when the engine is destroyed, which may happen during a pause; step()
    // and finish() test it before use.
    QPointer<RadioEngine> m_radio;
    QProcessEnvironment m_env;
    DebugCapture::Hooks m_hooks;
    QString m_shot;
    // Remembers across the two passes through step 5 that the banner has been asked for.
    bool m_bannerShown = false;
};

void CaptureRun::step(int index) {
    // With the engine gone there is no state left to show, so the run ends without a report or an
    // image.
    if (!m_radio) {
        finish();
        return;
    }
    switch (index) {
        case 0:
            if (has("SONDRELIX_DEBUG_RECEIVER")) {
                EngineCapture::pretendReceiver(*m_radio);
            }
            if (const auto look = var("SONDRELIX_DEBUG_APPEARANCE")) {
                // Values other than these two leave the appearance as it is.
                if (*look == QLatin1String("dark") || *look == QLatin1String("light")) {
                    applyAppearance(*look == QLatin1String("dark"));
                }
            }
            after(1500, 1);
            return;
        case 1:
            applyState();
            // A size the window has first, so that the shot shows the layout after a resize
            // to SONDRELIX_DEBUG_SIZE rather than the first one at that size.
            if (const auto from =
                    CaptureRules::size(var("SONDRELIX_DEBUG_SIZE_FROM").value_or(QString()));
                from && !shownWindows().isEmpty()) {
                applySize(from);
                after(700, 2);
                return;
            }
            // Nothing was resized, so the next step follows directly, without a pause.
            step(2);
            return;
        case 2:
            if (size() && !shownWindows().isEmpty()) {
                applySize(size());
                after(700, 3);
                return;
            }
            // Without a size to apply, the repeat in step 3 is skipped as well.
            step(4);
            return;
        case 3:
            // The same size is asked for a second time after 0.7 s, in case the layout or the
            // window manager changed it in between.
            applySize(size());
            after(700, 4);
            return;
        case 4:
            // The settle pause comes after the state and the sizes are in place; "1.5" waits 1500
            // ms.
            after(int(CaptureRules::waitSeconds(var("SONDRELIX_DEBUG_WAIT")) * 1000.0), 5);
            return;
        case 5:
            // The banner comes in over about half a second; the verdict waits for it to stand.
            if (has("SONDRELIX_DEBUG_BANNER") && !m_bannerShown && m_hooks.showBanner) {
                // Set before step 5 is scheduled again, so the second pass goes on to the report
                // instead of showing the banner forever.
                m_bannerShown = true;
                m_hooks.showBanner();
                after(900, 5);
                return;
            }
            report();
            return;
    }
}

void CaptureRun::applyState() {
    RadioEngine& radio = *m_radio;
    if (const auto id = var("SONDRELIX_DEBUG_PRESET")) {
        // An unknown preset is passed over and the rest of the state is still applied.
        if (const ListenPreset* preset = Presets::byID(*id)) {
            radio.choose(*preset);
        }
    }
    const std::optional<double> hz = frequency();
    // Comes after the preset, so that an explicit frequency has the last word over the preset's
    // own.
    if (hz) {
        radio.setFrequency(*hz);
    }
    if (has("SONDRELIX_DEBUG_NARROW")) {
        radio.setNarrowFilter(true);
    }
    // Listening is started only from idle, so an activity already under way is not interrupted
    // here.
    if (has("SONDRELIX_DEBUG_LISTEN") && radio.activity() == Activity::idle) {
        radio.listen();
    }
    if (const auto replay =
            CaptureRules::replay(var("SONDRELIX_DEBUG_REPLAY").value_or(QString()))) {
        auto chosen =
            CaptureReplay::recording(*replay, AppPaths::recordings(), QDateTime::currentDateTime());
        if (const Recording* record = std::get_if<Recording>(&chosen)) {
            radio.setReplayLoops(true);
            // The frequency is set on both sides of the replay call, so the one asked for is the
            // last one set even if starting the recording retunes the radio.
            if (hz) {
                radio.setFrequency(*hz);
            }
            radio.replay(*record);
            if (hz) {
                radio.setFrequency(*hz);
            }
        } else {
            // A recording that cannot be read is reported on standard error and the run goes on
            // without it, so standard output keeps to the report lines.
            std::fprintf(stderr, "SONDRELIX_DEBUG_REPLAY: %s\n",
                         std::get<QString>(chosen).toUtf8().constData());
        }
    }
    if (const auto zoom = var("SONDRELIX_DEBUG_ZOOM")) {
        if (const auto value = CaptureRules::number(*zoom)) {
            radio.setZoom(*value);
        }
    }
    const QString start = var("SONDRELIX_DEBUG_START").value_or(QString());
    if (start == QLatin1String("scan")) {
        // The bands have to be chosen before the scan starts. Without the variable the engine's
        // present choice stands; the set drops repeated names.
        if (const auto bands = var("SONDRELIX_DEBUG_BANDS")) {
            std::set<QString> ids;
            for (const QString& id : CaptureRules::list(*bands, QLatin1Char(','))) {
                ids.insert(id);
            }
            radio.setScanPresetIDs(ids);
        }
        radio.startScan();
    } else if (start == QLatin1String("aircraft")) {
        radio.startAircraft();
    }
    if (var("SONDRELIX_DEBUG_SHEET") == QLatin1String("settings") && m_hooks.openSettings) {
        m_hooks.openSettings();
    }
    if (has("SONDRELIX_DEBUG_AIRCRAFT")) {
        // The demo aircraft are stamped with the current time and handed over last, after whatever
        // activity was started above.
        EngineCapture::showAircraft(radio,
                                    CaptureRules::demoAircraft(std::chrono::system_clock::now()));
    }
}

void CaptureRun::applySize(const std::optional<QSizeF>& size) {
    const QList<QWidget*> windows = shownWindows();
    if (!size || windows.isEmpty()) {
        return;
    }
    // Only the first shown window is resized, the same one whose width the layout verdict is
    // measured against.
    QWidget* window = windows.front();
    window->resize(qRound(size->width()), qRound(size->height()));
    if (QScreen* screen = window->screen()) {
        // Moving it to the top left corner of the usable area gives a large size the most room to
        // the right and below.
        window->move(screen->availableGeometry().topLeft());
    }
}

void CaptureRun::report() {
    const QList<QWidget*> windows = shownWindows();
    // The table lines of all windows come first and the window lines after them, in the order of
    // the window list.
    for (QWidget* window : windows) {
        printTables(window);
    }
    for (QWidget* window : windows) {
        const QWidget* content = window->isWindow() ? window : nullptr;
        // The window manager's frame around the content, which the window's minimum includes.
        const QSize frame = window->frameGeometry().size() - window->size();
        // With an outer size of 1202 by 830 around content of 1200 by 800 the frame adds 2 by 30,
        // so a content minimum of 900 by 600 prints as a window minimum of 902 by 630. A listed
        // widget that is not a window of its own has "(-1.0, -1.0)", Qt's invalid size, for its
        // last two values.
        print(CaptureRules::windowLine(window->frameGeometry().size(), window->minimumSize(),
                                       window->minimumSize() + frame,
                                       content ? QSizeF(window->minimumSizeHint()) : QSizeF(),
                                       content ? QSizeF(window->size()) : QSizeF()));
    }
    // Without audit tags there are no frames to judge, so no verdict is printed and the images
    // follow directly.
    if (AuditTags::enabled()) {
        waitForProbe(0);
        return;
    }
    capture();
}

// The verdict waits until the window probe has caught up with the window's width (a resize is
// laid out on a later turn of the event loop), at most 30 checks 0.1 s apart.
void CaptureRun::waitForProbe(int checks) {
    const QList<QWidget*> windows = shownWindows();
    const double width = windows.isEmpty() ? 0.0 : windows.front()->width();
    // A screen that rebuilt part of itself on the last turn (the home screen on a sweep) is laid
    // out on the next one, before anything is painted: judge the layout a person will see.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Recording comes after the pending layout requests are delivered; the other way round it
    // would note positions that are about to change.
    AuditTags::recordAll();
    // The main window's views only: a sheet's cards are placed in the sheet, not the window.
    const auto frames =
        AuditTags::framesAtWindowSize(windows.isEmpty() ? nullptr : windows.front());
    std::optional<QRectF> probe;
    // The probe under the bare key, without an id, is looked up first.
    if (const auto exact = frames.find(QStringLiteral("window#"));
        exact != frames.end() && !exact->second.empty()) {
        probe = exact->second.front();
    }
    if (!probe || std::abs(probe->width() - width) >= 1) {
        for (const auto& [key, rects] : frames) {
            if (key.startsWith(QLatin1String("window#")) && !rects.empty()) {
                probe = rects.front();
                break;
            }
        }
    }
    // Less than one unit apart counts as caught up: a probe of 1199.5 matches a window of 1200.
    // Without a probe there is no match and the wait goes on.
    const bool matches = probe && std::abs(probe->width() - width) < 1;
    // Once the checks are used up, after about 3 s, the verdict is given on the frames at hand, so
    // a probe that never appears ends as a layout failure and not as a run that hangs.
    if (!matches && checks < 30) {
        QTimer::singleShot(100, this, [this, checks] { waitForProbe(checks + 1); });
        return;
    }
    const QString verdict = CaptureRules::verdict(
        CaptureRules::layoutProblems(frames, width, LayoutAuditScan::problems(windows)));
    print(verdict);
    if (const auto path = var("SONDRELIX_LAYOUT_REPORT")) {
        // QSaveFile puts the report in place only on commit, so a reader never finds half a
        // verdict.
        QSaveFile file(*path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(verdict.toUtf8() + '\n');
            file.commit();
        }
    }
    // The images are taken whatever the verdict says, so a failed layout can be looked at.
    capture();
}

void CaptureRun::capture() {
    // A true result means the tool's handlers will end the run later, so returning here keeps the
    // images from being drawn as well.
    if (has("SONDRELIX_DEBUG_SCREENCAPTURE") && captureWithTool()) {
        return;
    }
    drawImages();
}

// The window as the display server shows it, taken by ImageMagick's import from the X server:
// what a person sees, native windows and all, where drawing the widgets again shows what they
// would paint. Only a window the X server shows can be taken; elsewhere the images are drawn.
bool CaptureRun::captureWithTool() {
    // Says why the tool cannot be used and returns false, the result that sends capture() on to
    // drawing.
    const auto fallBack = [](const QString& why) {
        std::fprintf(stderr, "SONDRELIX_DEBUG_SCREENCAPTURE: %s; the images are drawn instead\n",
                     why.toUtf8().constData());
        return false;
    };
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return fallBack(QStringLiteral("no X server shows the window (platform \"")
                        + QGuiApplication::platformName() + QStringLiteral("\")"));
    }
    QWidget* main = nullptr;
    for (QWidget* window : shownWindows()) {
        // Dialogs carry a window type of their own, so an open sheet is not taken for the main
        // window.
        if (window->windowType() == Qt::Window) {
            main = window;
            break;
        }
    }
    if (main == nullptr) {
        return fallBack(QStringLiteral("no main window is shown"));
    }
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (tool.isEmpty()) {
        return fallBack(QStringLiteral("ImageMagick's import is not installed"));
    }
    // On a high-density screen, as the images drawn at its scale would be.
    for (QScreen* screen : QGuiApplication::screens()) {
        // The first screen with a ratio of 2 or more is used; when there is none the window stays
        // where it is.
        if (screen->devicePixelRatio() >= 2) {
            main->move(screen->availableGeometry().topLeft() + QPoint(40, 40));
            break;
        }
    }
    // The tool takes what the display shows, so the window is brought to the front first.
    main->raise();
    main->activateWindow();
    const QString id = QString::number(main->winId());
    // The move and the raise are carried out by the window manager in its own time, hence the
    // pause before the tool starts.
    QTimer::singleShot(700, this, [this, tool, id] {
        auto* process = new QProcess(this);
        process->setProgram(tool);
        // Only ever a file path, handed to the tool as one argument, never to a shell.
        process->setArguments({QStringLiteral("-window"), id, m_shot});
        connect(
            process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) {
                // A clean exit is not enough: the image must also exist and hold data, as
                // QFileInfo gives size 0 for a missing file.
                if (status == QProcess::NormalExit && code == 0 && QFileInfo(m_shot).size() > 0) {
                    print(CaptureRules::toolCapturedLine(m_shot));
                    finish();
                    return;
                }
                std::fprintf(stderr,
                             "SONDRELIX_DEBUG_SCREENCAPTURE: import failed (%s); the images are "
                             "drawn instead\n",
                             QString::fromLocal8Bit(process->readAllStandardError())
                                 .trimmed()
                                 .toUtf8()
                                 .constData());
                drawImages();
            });
        connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // A process that fails to start never emits finished, so the fallback has to happen
            // here. A crash emits both signals and is left to the handler above, or the images
            // would be drawn twice.
            if (error == QProcess::FailedToStart) {
                std::fputs(
                    "SONDRELIX_DEBUG_SCREENCAPTURE: import did not start; the images are "
                    "drawn instead\n",
                    stderr);
                drawImages();
            }
        });
        process->start();
    });
    // Returned before the tool has run; success or fallback is settled later in the two handlers.
    return true;
}

void CaptureRun::drawImages() {
    const std::optional<double> scale = CaptureRules::scale(var("SONDRELIX_DEBUG_SCALE"));
    int number = 0;
    for (QWidget* window : windowList() ? windowList()() : QList<QWidget*>()) {
        // Hidden and null entries use up a number too, so an image's number is the window's place
        // in the list: with the second window hidden, the third is still written as "-2".
        const int n = number++;
        if (!window || !window->isVisible()) {
            continue;
        }
        const double ratio = scale.value_or(window->devicePixelRatioF());
        // The pixmap is sized in device pixels: a window of 1200 by 800 at ratio 1.5 gives 1800 by
        // 1200, with fractions cut off.
        QPixmap image(QSize(int(window->width() * ratio), int(window->height() * ratio)));
        // With the ratio set on the pixmap, the widgets paint in their usual coordinates and are
        // scaled up to fill it.
        image.setDevicePixelRatio(ratio);
        // A new pixmap holds undefined pixels, so parts the window does not paint would otherwise
        // show noise.
        image.fill(Qt::transparent);
        window->render(&image);
        const QString path = CaptureRules::shotPath(m_shot, n);
        // Only ever a file path: written directly, never handed to a shell or another program.
        QSaveFile file(path);
        // Commit follows only a complete PNG; without it QSaveFile leaves an earlier image at this
        // path untouched.
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG")) {
            file.commit();
        }
        print(CaptureRules::capturedLine(path, window->frameGeometry().size()));
    }
    finish();
}

void CaptureRun::finish() {
    if (m_radio) {
        // The engine is stopped before the event loop is told to quit.
        m_radio->stop();
    }
    QCoreApplication::quit();
}

}  // namespace

namespace DebugCapture {

// Has to be called before the run reaches its first look at the windows; until then the run sees
// none.
void setWindowList(std::function<QList<QWidget*>()> windows) {
    windowList() = std::move(windows);
}

void runIfRequested(RadioEngine& radio, Hooks hooks) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("SONDRELIX_DEBUG_SHOT"))) {
        return;
    }
    auto* run = new CaptureRun(radio, env, std::move(hooks));
    // The run outlives this function, since its steps come from timers, so the application object
    // owns it and deletes it at the end.
    run->setParent(qApp);
    run->start();
}

}  // namespace DebugCapture
