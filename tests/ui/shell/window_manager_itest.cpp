// SPDX-License-Identifier: MIT
// Every sheet and dialog over a window that a real window manager frames (openbox on a virtual X
// server, testing/conditions/window-manager.sh): its frame, title bar included, lies inside its
// window's frame the first time it opens, in the smallest window, in the usual one, and in the
// smallest one after a larger. The frames are read from the X server, not from Qt.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "settings_test_engine.h"
#include "ui/design/confirmation.h"
#include "ui/design/design_system.h"
#include "ui/design/folder_opener.h"
#include "ui/settings/crash_dialog.h"
#include "ui/share/file_sheet.h"
#include "ui/shell/about_sheet.h"
#include "ui/shell/app_context.h"
#include "ui/shell/sheet_hooks.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"

namespace {

QApplication& xcbApp() {
    static int argc = 1;
    static char name[] = "sondrelix-window-manager-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        installDesignSystem(*made);
        return made;
    }();
    return *app;
}

// The X server as another client sees it.
class XServer {
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XServer() { xcb_disconnect(m_connection); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // The frame the window manager put `window` in, in root coordinates, once it has framed and
    // shown it; nothing before.
    std::optional<QRect> frameOf(WId window) {
        auto id = static_cast<xcb_window_t>(window);
        for (;;) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, id), nullptr);
            if (tree == nullptr) {
                return std::nullopt;
            }
            const xcb_window_t parent = tree->parent;
            const xcb_window_t root = tree->root;
            free(tree);  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies are malloc'd
            if (parent == root) {
                break;
            }
            id = parent;
        }
        if (id == static_cast<xcb_window_t>(window)) {
            return std::nullopt;  // not framed (yet)
        }
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, id), nullptr);
        const bool viewable =
            attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);  // NOLINT(cppcoreguidelines-no-malloc)
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, id), nullptr);
        if (!viewable || geometry == nullptr) {
            free(geometry);  // NOLINT(cppcoreguidelines-no-malloc)
            return std::nullopt;
        }
        const int border = geometry->border_width;
        const QRect frame(geometry->x, geometry->y, geometry->width + (2 * border),
                          geometry->height + (2 * border));
        free(geometry);  // NOLINT(cppcoreguidelines-no-malloc)
        return frame;
    }

    // Where `window`'s own area starts on the screen.
    std::optional<QPoint> clientAt(WId window) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection,
            xcb_translate_coordinates(m_connection, static_cast<xcb_window_t>(window), screen->root,
                                      0, 0),
            nullptr);
        if (reply == nullptr) {
            return std::nullopt;
        }
        const QPoint at(reply->dst_x, reply->dst_y);
        free(reply);  // NOLINT(cppcoreguidelines-no-malloc)
        return at;
    }

private:
    xcb_connection_t* m_connection;
};

std::string text(const QRect& r) {
    return QStringLiteral("%1x%2 at (%3, %4)")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toStdString();
}

// Waits until `widget`'s window is framed, shown, and where the program last put it: the X server
// has its own area where Qt has it, and its frame stayed the same while the program handled its
// events twice over (the window manager's moves and the program's answers to them are done).
// Gives up after a minute, far longer than any machine needs.
std::optional<QRect> settledFrame(XServer& server, QPointer<QWidget> widget) {
    const QDeadlineTimer deadline(60'000);
    std::optional<QRect> last;
    std::optional<QRect> frame;
    int sameTimes = 0;
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (widget == nullptr || !widget->isVisible()) {
            return std::nullopt;
        }
        frame = server.frameOf(widget->winId());
        const bool known = frame && frame->height() > widget->height()
                           && server.clientAt(widget->winId()) == widget->geometry().topLeft();
        sameTimes = known && frame == last ? sameTimes + 1 : 0;
        last = known ? frame : std::nullopt;
        if (sameTimes >= 2) {
            return frame;
        }
    }
    ADD_FAILURE() << "never settled: the X server has "
                  << (frame ? text(*frame) : std::string("no frame")) << " around "
                  << text(widget->geometry()) << " in Qt";
    return std::nullopt;
}

struct Dialog {
    const char* name;
    // Opens the dialog over `window` the way the program opens it; returns it.
    std::function<QDialog*(QWidget* window)> open;
};

// The dialog that opens from a hook that does not hand it back: the window's one shown dialog.
QDialog* shownDialog(QWidget* window) {
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

QDialog* openedWindowModal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

AppContext engineContext() {
    AppContext context;
    context.radio = &testEngine();
    return context;
}

const Dialog kDialogs[] = {
    {"settings",
     [](QWidget* window) {
         openSettingsSheet(window, engineContext());
         return shownDialog(window);
     }                                                                                           },
    {"first-run guide",
     [](QWidget* window) {
         openFirstRunGuide(window, engineContext());
         return shownDialog(window);
     }                                                                                           },
    {"add station",
     [](QWidget* window) { return openedWindowModal(new AddStationSheet(nullptr, {}, window)); } },
    {"station address",
     [](QWidget* window) {
         PairedStation station;
         station.id = QStringLiteral("kitchen");
         station.name = QStringLiteral("Kitchen");
         station.host = QStringLiteral("192.168.1.20");
         station.port = 8457;
         return openedWindowModal(new AddressSheet(nullptr, station, std::nullopt, window));
     }                                                                                           },
    {"about",           [](QWidget* window) { return openedWindowModal(new AboutSheet(window)); }},
    {"spectrum file",
     [](QWidget* window) {
         return openedWindowModal(new FileSheet(QStringLiteral("{ }"), window));
     }                                                                                           },
    {"crash report",
     [](QWidget* window) {
         return openedWindowModal(new CrashDialog(QStringLiteral("report"), true, window));
     }                                                                                           },
    {"question",
     [](QWidget* window) -> QDialog* {
         return askToConfirm(window,
                             {QStringLiteral("Move “Tower” to the Bin?"),
                              QStringLiteral("The recording can be put back from the Bin."),
                              QStringLiteral("Move to Bin")},
                             [] {});
     }                                                                                           },
    {"no file manager",
     [](QWidget* window) -> QDialog* {
         return sayNoFileManager(window, QStringLiteral("/home/someone/Music"));
     }                                                                                           },
};

struct WindowSize {
    const char* name;
    QSize size;
    QSize before;  // the size the window had first, when it was resized to `size`
};

class WindowManagerTest : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        if (const QString why = qEnvironmentVariable("SONDRELIX_NO_WINDOW_MANAGER");
            !why.isEmpty()) {
            GTEST_SKIP() << "no window manager: " << why.toStdString();
        }
        if (qEnvironmentVariable("SONDRELIX_WINDOW_MANAGER").isEmpty()) {
            GTEST_SKIP() << "runs under testing/conditions/window-manager.sh only";
        }
        xcbApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(server.connected());
    }

    XServer server;
};

TEST_P(WindowManagerTest, EverySheetLiesInItsWindowsFrame) {
    const WindowSize& row = GetParam();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sondrelix"));
    window.resize(row.before.isValid() ? row.before : row.size);
    window.show();
    std::optional<QRect> outer = settledFrame(server, &window);
    ASSERT_TRUE(outer) << "the window was never framed";
    if (row.before.isValid()) {
        window.resize(row.size);
        outer = settledFrame(server, &window);
        ASSERT_TRUE(outer && window.size() == row.size) << "the window kept its first size";
    }
    for (const Dialog& dialog : kDialogs) {
        SCOPED_TRACE(dialog.name);
        QPointer<QDialog> sheet = dialog.open(&window);
        ASSERT_TRUE(sheet) << "nothing opened";
        const std::optional<QRect> frame = settledFrame(server, sheet.data());
        ASSERT_TRUE(frame) << "the dialog was never framed";
        EXPECT_TRUE(outer->contains(*frame))
            << "the dialog's frame is " << text(*frame) << ", the window's " << text(*outer);
        sheet->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowManagerTest,
                         ::testing::Values(
                             WindowSize{
                                 "smallest", {860,                                 600},
                                  {                                   }
},
                             WindowSize{"usual", {1100, 720}, {}},
                             WindowSize{"smallestAfterLarger", {860, 600}, {1400, 900}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
