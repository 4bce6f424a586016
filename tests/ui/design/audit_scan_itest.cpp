// SPDX-License-Identifier: MIT
#include <functional>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/design/audit_frame.h"
#include "ui/design/audit_scan.h"
#include "ui/design/audit_text.h"
#include "ui/design/labels.h"
#include "ui/design/paint_util.h"
#include "ui/design/type_scale.h"
#include "ui_test_app.h"

namespace {

// Paints one line of text into a rectangle of its own choosing, as the custom widgets do.
class PaintedText : public QWidget {
public:
    PaintedText(QString text, QRectF box, MayElide may, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_box(box), m_may(may) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetricsF metrics(font());
        paintTextLine(p, m_box, elideText(metrics, m_text, Qt::ElideRight, m_box.width(), m_may),
                      font(), Qt::black);
    }

private:
    QString m_text;
    QRectF m_box;
    MayElide m_may;
};

// Draws a tag, then a label and its one-point halo: the tag lands on the label.
class TagOverLabel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.drawText(QPointF(4, 16), QStringLiteral("channel centre"));
        p.drawText(QPointF(5, 17), QStringLiteral("channel centre"));
        p.drawText(QPointF(30, 18), QStringLiteral("B"));
    }
};

// Shows a label from a cached image, as the map does, and tells the audit what it holds.
class CachedLabel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF box(20, 2, 60, 20);
        QPixmap label(box.size().toSize());
        label.fill(Qt::gray);
        p.drawPixmap(box.topLeft(), label);
        noteDrawnText(p, box, QStringLiteral("DMO202 FL240"));
    }
};

// A key drawn on two lines, the second below the first, as a legend that wraps does: kept one
// line high, the second line lands below the widget.
class TwoLineKey : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        const QFontMetricsF metrics(font());
        p.drawText(QPointF(4, metrics.ascent()), QStringLiteral("Quiet"));
        p.drawText(QPointF(4, 2 * metrics.height() + metrics.ascent()),
                   QStringLiteral("Not scanned"));
    }
};

// A read-out painted at the top of a plot whose corner holds a button.
class PlotWithReadout : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.drawText(QPointF(4, 20), QStringLiteral("Airband · 118.1 MHz"));
    }
};

QStringList linesWith(const QStringList& lines, const QString& needle) {
    return lines.filter(needle);
}

}  // namespace

// A small window with one of each fault and one of each thing that only looks like one (text
// that fits, cuts the place allows, content a scroll area moves, a halo): the audit names
// exactly the faults.
TEST(LayoutAuditScan, FixtureReportsExactlyTheFaults) {
    uiTestApp();
    QWidget window;
    window.resize(420, 320);
    auditFrame(&window, QStringLiteral("screen"), QStringLiteral("fixture"));
    const QFont font = TypeScale::body();

    // Faults.
    auto* clipped = new QLabel(QStringLiteral("Signal on this channel"), &window);
    clipped->setFont(font);
    clipped->setGeometry(10, 10, 80, 24);
    auto* elided =
        new ElidedLabel(QStringLiteral("136.000 – 137.000 MHz"), font, TextRole::Primary, &window);
    elided->setGeometry(10, 40, 70, 24);
    auto* parent = new QWidget(&window);
    parent->setGeometry(200, 10, 100, 40);
    auditFrame(parent, QStringLiteral("card"), QStringLiteral("C1"));
    auto* badge = new QWidget(parent);
    badge->setGeometry(-6, 8, 50, 24);
    auto* painted =
        new PaintedText(QStringLiteral("000 MHz"), QRectF(0, 0, 200, 24), MayElide::no, &window);
    painted->setFont(font);
    painted->setGeometry(10, 70, 40, 24);

    auto* cached = new CachedLabel(&window);
    cached->setGeometry(10, 220, 50, 24);
    auto* overprinted = new TagOverLabel(&window);
    overprinted->setGeometry(10, 190, 150, 24);

    // Not faults: text that fits, a cut the place allows, text drawn for a scroll area to move.
    auto* fits = new QLabel(QStringLiteral("Fits"), &window);
    fits->setFont(font);
    fits->setGeometry(10, 100, 80, 24);
    auto* allowed = auditMayElide(new ElidedLabel(
        QStringLiteral("A very long recording title indeed"), font, TextRole::Primary, &window));
    allowed->setGeometry(10, 130, 70, 24);
    auto* allowedPainted = new PaintedText(QStringLiteral("Another long title here"),
                                           QRectF(0, 0, 60, 24), MayElide::yes, &window);
    allowedPainted->setGeometry(10, 160, 60, 24);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(200, 100, 200, 80);
    auto* tall = new QWidget;
    auto* column = new QVBoxLayout(tall);
    for (int i = 0; i < 10; ++i) {
        column->addWidget(new QLabel(QStringLiteral("Row %1").arg(i)));
    }
    scroll->setWidget(tall);
    // A list whose last row is half scrolled into view, drawn by a delegate that clips each row.
    auto* list = new QListWidget(&window);
    list->setGeometry(200, 200, 200, 70);
    for (int i = 0; i < 10; ++i) {
        list->addItem(QStringLiteral("Channel %1").arg(i));
    }

    window.show();
    QApplication::processEvents();

    const QStringList lines = LayoutAuditScan::problems({&window});
    SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
    ASSERT_EQ(lines.size(), 6);
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QLatin1String("screen#fixture: "))) << line.toStdString();
    }
    EXPECT_EQ(linesWith(lines, QStringLiteral("QLabel: text \"Signal on this channel\" is cut off: "
                                              "drawn x 1"))
                  .size(),
              1);
    EXPECT_EQ(linesWith(lines, QStringLiteral("ElidedLabel: text \"136.000 – 137.000 MHz\" is "
                                              "elided to \"136"))
                  .size(),
              1);
    EXPECT_EQ(linesWith(lines, QStringLiteral("QWidget in card#C1 x 194…244 w 50 y 18…42 h 24 is "
                                              "drawn past its parent QWidget in card#C1 x 200…300 "
                                              "w 100 y 10…50 h 40"))
                  .size(),
              1);
    EXPECT_EQ(linesWith(lines, QStringLiteral("PaintedText: text \"000 MHz\" is cut off")).size(),
              1);
    EXPECT_EQ(linesWith(lines, QStringLiteral("CachedLabel: text \"DMO202 FL240\" is cut off: "
                                              "drawn x 30…90 w 60 y 222…242 h 20, shown x 10…60 "
                                              "w 50 y 220…244 h 24"))
                  .size(),
              1);
    EXPECT_EQ(linesWith(lines, QStringLiteral("TagOverLabel: text \"B\" is drawn over text "
                                              "\"channel centre\" at x "))
                  .size(),
              1);
}

// Faults that leave nothing cut on screen to see, only something missing: lines a wrapping label
// has no height for, a line drawn wholly below its widget, content wider than a scroll area that
// cannot scroll sideways. Each beside the same thing with room, which passes.
TEST(LayoutAuditScan, FindsWhatIsMissingNotOnlyWhatIsCut) {
    uiTestApp();
    const QFont font = TypeScale::body();
    const int line = QFontMetrics(font).lineSpacing();
    struct Case {
        const char* name;
        std::function<void(QWidget* window, bool room)> build;
        const char* finding;
    };
    const Case cases[] = {
        {"a wrapping label",
         [&](QWidget* window, bool room) {
             auto* label = new QLabel(QStringLiteral("Calls are short and can be minutes apart. "
                                                     "A moving waterfall means it works."),
                                      window);
             label->setFont(font);
             label->setWordWrap(true);
             label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
             label->setGeometry(10, 10, 120, room ? label->heightForWidth(120) : line);
         }, "QLabel: text \"Calls are short and can be minutes apart. A moving waterfall means it "
         "works.\" is cut off below: needs h "                                      },
        {"a second line drawn below its widget",
         [&](QWidget* window, bool room) {
             auto* key = new TwoLineKey(window);
             key->setFont(font);
             key->setGeometry(10, 10, 200, room ? 4 * line : line + 2);
         }, "TwoLineKey: text \"Not scanned\" is cut off: drawn x 1"                           },
        {"content wider than a scroll area",
         [&](QWidget* window, bool room) {
             auto* area = new QScrollArea(window);
             area->setGeometry(10, 10, 200, 100);
             area->setWidgetResizable(true);
             area->setHorizontalScrollBarPolicy(room ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
             auto* wide = new QWidget;
             wide->setMinimumWidth(400);
             area->setWidget(wide);
         }, "QWidget x 11…411 w 400 y 11…"                                                 },
        {"a text under a button of its own",
         [&](QWidget* window, bool room) {
             auto* plot = new PlotWithReadout(window);
             plot->setFont(font);
             plot->setGeometry(10, 10, 300, 40);
             auto* button = new QPushButton(QStringLiteral("+"), plot);
             button->setGeometry(room ? 260 : 60, 4, 32, 30);
             // A child that draws nothing (one that only catches the wheel) hides nothing.
             auto* catcher = new QWidget(plot);
             catcher->setGeometry(0, 0, 200, 40);
         }, "PlotWithReadout: text \"Airband · 118.1 MHz\" is drawn under QPushButton at x "  },
        {"a status line the place may cut, cut to nothing",
         [&](QWidget* window, bool room) {
             auto* status = auditMayElide(
                 new ElidedLabel(QStringLiteral("Fake RSP1 · scanning · 1 on air now"), font,
                                 TextRole::Dim, window));
             status->setGeometry(10, 10, room ? 120 : 14, 24);
         }, "ElidedLabel: text \"Fake RSP1 · scanning · 1 on air now\" is elided away to "   },
        {"a status line that may cut only its receiver's name, cut into the words after it",
         [&](QWidget* window, bool room) {
             auto* status = auditMayElide(new ElidedLabel(QString(), font, TextRole::Dim, window));
             status->setText(QStringLiteral("Fake RSP1 · scanning · 1 on air now"), 9);
             // With room for the words and a start of the name, the name alone is cut.
             status->setGeometry(10, 10, room ? status->leastWidth() : 120, 24);
         }, "ElidedLabel: text \"Fake RSP1 · scanning · 1 on air now\" is elided into the words "
         "it keeps whole \" · scanning · 1 on air now\" to \"Fake RSP1 · "       },
        {"a status line that may cut only its receiver's name, the name cut to nothing",
         [&](QWidget* window, bool room) {
             auto* status = auditMayElide(new ElidedLabel(QString(), font, TextRole::Dim, window));
             status->setText(QStringLiteral("Fake RSP1 · scanning · 1 on air now"), 9);
             const int kept = QFontMetrics(font).horizontalAdvance(status->keptText());
             status->setGeometry(10, 10, room ? status->leastWidth() : kept + 20, 24);
         }, "ElidedLabel: text \"Fake RSP1\" is elided away to "                               },
        {"a long name in a field without the focus",
         [&](QWidget* window, bool room) {
             auto* field =
                 new QLineEdit(QStringLiteral("Coastguard rescue coordination centre"), window);
             field->setFont(font);
             field->setGeometry(10, 10, room ? 400 : 120, 28);
             // The focus is elsewhere: the field is read, not edited.
             auto* done = new QPushButton(QStringLiteral("Done"), window);
             done->setGeometry(10, 50, 80, 28);
             done->setFocus();
         }, "QLineEdit: text \"Coastguard rescue coordination centre\" is cut off in its field"},
    };
    for (const Case& c : cases) {
        for (const bool room : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (room ? " with room" : " without room"));
            QWidget window;
            window.resize(420, 200);
            auditFrame(&window, QStringLiteral("screen"), QStringLiteral("fixture"));
            c.build(&window, room);
            window.show();
            QApplication::processEvents();
            const QStringList lines = LayoutAuditScan::problems({&window});
            SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
            if (room) {
                EXPECT_TRUE(lines.isEmpty());
            } else {
                EXPECT_EQ(linesWith(lines, QStringLiteral("screen#fixture: ")
                                               + QString::fromUtf8(c.finding))
                              .size(),
                          1);
            }
        }
    }
}

// A sheet taller than its window covers the window's title bar and runs past its bottom; one
// within it passes.
TEST(LayoutAuditScan, FindsASheetLargerThanItsWindow) {
    uiTestApp();
    QWidget window;
    window.resize(400, 300);
    window.show();
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "within its window" : "taller than its window");
        QDialog sheet(&window);
        // Fixed: the placement makes a sheet that can be made lower as low as its window.
        sheet.setFixedSize(300, room ? 250 : 350);
        sheet.show();
        QApplication::processEvents();
        const QStringList lines = LayoutAuditScan::problems({&window, &sheet});
        SCOPED_TRACE(lines.join(QLatin1Char('\n')).toStdString());
        // Frames: the offscreen platform draws a 2 point border around each window.
        const QSize frame = sheet.frameGeometry().size() - sheet.size();
        EXPECT_EQ(linesWith(lines, QStringLiteral("QDialog: sheet w %1 h %2 is larger than its "
                                                  "window QWidget w %3 h %4")
                                       .arg(300 + frame.width())
                                       .arg(350 + frame.height())
                                       .arg(400 + frame.width())
                                       .arg(300 + frame.height()))
                      .size(),
                  room ? 0 : 1);
    }
}
