// SPDX-License-Identifier: MIT
#include "ui/station/station_warm_up.h"

#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/design/icons.h"
#include "ui/design/labels.h"
#include "ui/design/theme.h"
#include "ui/design/type_scale.h"

namespace {

// What the station screens write: letters, digits and the marks of their texts. A glyph that is
// missed costs only itself later.
const QString kSample = QStringLiteral(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    " .,:;!?'\"()[]/-+%&@#*_=<>|\u00B7\u2026\u2013\u2014\u00B0\u2019\u201C\u201D");

using Step = std::function<void(QPainter&, const QWidget&)>;

void warmFace(QPainter& p, const QFont& font) {
    p.setFont(font);
    // The painter skips glyphs outside its device: the scratch is wide enough for the line.
    p.drawText(QRectF(0, 0, 1600, 40), Qt::AlignLeft | Qt::AlignVCenter, kSample);
}

std::vector<Step> stationSteps() {
    std::vector<Step> steps;
    // The faces of the station screens, their tabs, cards, rows and sheets.
    const QFont faces[] = {
        TypeScale::headline(),
        TypeScale::callout(),
        TypeScale::caption(),
        TypeScale::captionStrong(),
        TypeScale::body(),
        TypeScale::bodyStrong(),
        TypeScale::number(),
        TypeScale::micro(),
        TypeScale::title(),
        TextStyle::title2(),
        designFont(12, QFont::Normal, true),
        designFont(11, QFont::Normal, true),
        designFont(10, QFont::Medium, true),
        QApplication::font(),
    };
    for (const QFont& font : faces) {
        steps.push_back([font](QPainter& p, const QWidget&) { warmFace(p, font); });
    }
    // The symbols of the tabs' empty and error states and of the offline card, in the faint
    // colour they are shown in, and those of the rows.
    struct Symbol {
        const char* name;
        QColor (*colour)(const Theme&);
    };
    const Symbol symbols[] = {
        {"exclamationmark.triangle", [](const Theme& t) { return t.textFaint; }  },
        {"clock",                    [](const Theme& t) { return t.textFaint; }  },
        {"waveform",                 [](const Theme& t) { return t.textFaint; }  },
        {"bell",                     [](const Theme& t) { return t.textFaint; }  },
        {"wifi.exclamationmark",     [](const Theme& t) { return t.textFaint; }  },
        {"star",                     [](const Theme& t) { return t.textFaint; }  },
        {"star.fill",                [](const Theme& t) { return t.amber; }      },
        {"bell.fill",                [](const Theme& t) { return t.amber; }      },
        {"airplane",                 [](const Theme& t) { return t.amber; }      },
        {"person.wave.2",            [](const Theme& t) { return t.amber; }      },
        {"headphones",               [](const Theme& t) { return t.textPrimary; }},
    };
    for (const Symbol& symbol : symbols) {
        steps.push_back([symbol](QPainter& p, const QWidget& screen) {
            Icons::paint(p, QRectF(0, 0, 24, 24), QString::fromLatin1(symbol.name),
                         symbol.colour(themeFor(&screen)));
        });
    }
    return steps;
}

// The work left and the screen it is done for.
struct WarmUp {
    std::vector<Step> steps;
    QPointer<QWidget> screen;
    QImage scratch;
};

bool g_started = false;

void runStep(const std::shared_ptr<WarmUp>& warm) {
    if (!warm->screen) {
        g_started = false;  // the next station screen starts over
        return;
    }
    if (warm->steps.empty()) {
        return;
    }
    if (!warm->screen->isVisible()) {
        QTimer::singleShot(50, [warm] { runStep(warm); });
        return;
    }
    const qreal dpr = warm->screen->devicePixelRatioF();
    if (warm->scratch.isNull() || warm->scratch.devicePixelRatio() != dpr) {
        warm->scratch =
            QImage((QSizeF(1600, 40) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        warm->scratch.setDevicePixelRatio(dpr);
    }
    {
        QPainter p(&warm->scratch);
        p.setRenderHint(QPainter::Antialiasing);
        warm->steps.back()(p, *warm->screen);
    }
    warm->steps.pop_back();
    QTimer::singleShot(0, [warm] { runStep(warm); });
}

}  // namespace

void warmStationScreens(QWidget* screen) {
    if (g_started || !screen) {
        return;
    }
    g_started = true;
    auto warm = std::make_shared<WarmUp>();
    warm->steps = stationSteps();
    warm->screen = screen;
    // No context object: a screen that goes away is noticed by the next step.
    QTimer::singleShot(0, [warm] { runStep(warm); });
}
