// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "core/scanner/activity_records.h"
#include "core/signal/aircraft_tracker.h"

// The reading of the scripted capture's environment variables, the lines it prints and the
// layout audit's verdict. Pure: the run itself is DebugCapture.
namespace CaptureRules {

inline constexpr double kDefaultWaitS = 5.0;
// Beyond this a settle pause is a typo, not a wish; the run would otherwise never finish.
inline constexpr double kMaxWaitS = 600.0;

// A finite number in the C text form ("98.1e6", "1.5", "-3"), the whole value and nothing else:
// no blanks, no "inf", "nan" or hexadecimal.
std::optional<double> number(const QString& text);

// The value split at every `separator`, empty pieces dropped, pieces not trimmed.
QStringList list(const QString& text, QChar separator);

// SONDRELIX_DEBUG_SIZE: the numeric pieces of a list by "x"; exactly two positive ones, else none.
std::optional<QSizeF> size(const QString& text);

// SONDRELIX_DEBUG_WAIT in seconds: 5 when absent or not a number, clamped to 0 … kMaxWaitS.
double waitSeconds(const std::optional<QString>& text);

// SONDRELIX_DEBUG_SCALE: a number above 0, else none (the window's own ratio).
std::optional<double> scale(const std::optional<QString>& text);

struct Replay {
    QString file;  // an absolute path, or a bare name in the recordings folder
    double frequency = 0;
    double sampleRate = 0;
};
// SONDRELIX_DEBUG_REPLAY: exactly three pieces by ",", the last two numbers. A relative name must
// be a plain file name, so that it cannot leave the recordings folder ("../x", "a/b", "..").
std::optional<Replay> replay(const QString& text);

// The six demo aircraft, stamped relative to `now`.
std::vector<Aircraft> demoAircraft(Aircraft::Date now);

// Window n's image: the shot path itself for window 0, else every ".png" replaced by "-<n>.png".
QString shotPath(const QString& shot, int window);

// The alert the banner shows in a capture: the log's channel with the most calls (the lowest
// frequency among equals), or, in an empty log, marine channel 16 heard once.
ChannelActivity bannerAlert(const std::map<double, ChannelActivity>& channels);

// A number as the capture prints it: the shortest text that reads back to the same double, plain
// from 1e-4 up to 2^53 and then always with a fraction ("0.0", "771.5", "-0.0"), with an
// exponent outside that range ("1e-05", "1e+16").
QString decimal(double value);
QString rect(const QRectF& rect);  // "(x, y, w, h)"
QString size(const QSizeF& size);  // "(w, h)"

QString windowLine(const QSizeF& frame, const QSizeF& contentMin, const QSizeF& min,
                   const QSizeF& fitting, const QSizeF& content);
// A table view's line; `superview` is the class name of its parent, printed without its scope.
QString tableLine(int rows, const QRectF& frame, const QRectF& visible, bool hidden,
                  const QString& superview, const QRectF& clip);
QString capturedLine(const QString& path, const QSizeF& frame);
// The line for an image the screen-capture tool took: "captured <path> with import".
QString toolCapturedLine(const QString& path);

// "LAYOUT OK", or "LAYOUT FAIL" and each problem on its own line indented by two blanks.
QString verdict(const QStringList& problems);

// The layout audit's verdict over the recorded frames (keys "<tag>#<id>"), measured against the
// window's content width: every frame must lie inside the window probe, and every screen, card
// and header inside the detail column. The findings of the look at the widgets themselves
// (LayoutAuditScan) join them, once each. Sorted by code point; empty when the layout passes;
// only "no window probe recorded" when no probe was recorded.
QStringList layoutProblems(const std::map<QString, std::vector<QRectF>>& frames, double windowWidth,
                           const QStringList& widgetProblems = {});

}  // namespace CaptureRules
