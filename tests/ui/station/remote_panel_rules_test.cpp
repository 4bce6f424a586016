// SPDX-License-Identifier: MIT
// The listening panel's texts and figures.
#include "ui/station/remote_panel_rules.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Checks what the listening panel says and shows, from plain values in place of a live station. A
// listener state, the station's name and the listeners' names become a notice; a status and its
// spectrum become a signal-to-noise figure; control values become rounded numbers and titles. The
// last test places the panel's first row from three sizes and a width, covering each arrangement
// and the widths where it changes.
TEST(ListenNotice, TextsByState) {
    const QString me = QStringLiteral("Desk");
    // Every entry equal to this client's own name is left out, not just the first, so two of them
    // still give no "Also listening" line.
    const QStringList onlyMe{me, me};
    const QStringList others{QStringLiteral("Kitchen"), me, QStringLiteral("Studio")};
    using S = RemoteListenerState;
    using K = ListenNotice::Kind;
    // An empty message falls back to a default text for its state. "Connecting" gains an ellipsis,
    // while a reconnecting text that already ends in one is shown unchanged.
    const struct {
        S state;
        QStringList listeners;
        K kind;
        QString text;
        QString others;
    } rows[] = {
        {S::connecting(QStringLiteral("Connecting")),
         {},
         K::progress,
         QStringLiteral("Connecting…"),
         {}                                                                                                                               },
        {S::connecting(QString()),                                            {},     K::progress,  QStringLiteral("Connecting…"),    {}},
        {S::reconnecting(QStringLiteral("Connection lost. Trying again…")),
         {},
         K::progress,
         QStringLiteral("Connection lost. Trying again…"),
         {}                                                                                                                               },
        {S::ended(QString()),                                                 {},     K::ended,     QStringLiteral("Listening ended."), {}},
        {S::ended(QStringLiteral("The station refused (403).")),
         {},
         K::ended,
         QStringLiteral("The station refused (403)."),
         {}                                                                                                                               },
        {S::listening(),
         onlyMe,                                                                      K::listening,
         QStringLiteral("Scanning on Roof is paused while you listen. It picks up again a few "
                        "seconds after you stop."),
         {}                                                                                                                               },
        {S::listening(),                                                      others, K::listening,
         QStringLiteral("Scanning on Roof is paused while you listen. It picks up again a few "
                        "seconds after you stop."),
         QStringLiteral("Also listening: Kitchen, Studio")                                                                                },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const auto notice = listenNotice(row.state, QStringLiteral("Roof"), row.listeners, me);
        EXPECT_EQ(notice.kind, row.kind);
        EXPECT_EQ(notice.text, row.text);
        EXPECT_EQ(notice.others, row.others);
    }
}

TEST(MeterSnr, UsesTheSpectrumsOwnBinCount) {
    // The initial status, no spectrum: floor -110 dB over 2048 assumed bins (10.67 in 12.5 kHz).
    const RemoteStatus initial;
    // The channel's noise is -110 + 10·log10(10.67) = -99.72 dB, so -50.28 corresponds to a power
    // of -150.
    EXPECT_NEAR(meterSnr(initial, {}), -50.28, 0.01);

    // 1024 bins: the same 12.5 kHz channel covers 5.33 bins.
    RemoteStatus status;
    status.power = -60;
    std::vector<float> spectrum(1024, -100.0f);
    // One bin is 2.4e6 / 1024 = 2343.75 Hz, so the channel's noise is -100 + 7.27 = -92.73 dB and
    // the ratio about 32.73 dB. Rate and width are the status's defaults, as only the power was
    // set.
    const double expected = -60 - (10 * std::log10(12'500.0 / (2.4e6 / 1024)) - 100);
    EXPECT_NEAR(meterSnr(status, spectrum), expected, 1e-9);

    // Median: the upper middle of an even count.
    EXPECT_DOUBLE_EQ(spectrumFloor({-90, -80, -70, -60}), -70);

    status.rate = 0;  // no usable rate: one bin
    // With a single bin nothing is added to the floor: -60 - (-100) = 40.
    EXPECT_NEAR(meterSnr(status, spectrum), 40, 1e-9);
    status.power = std::nan("");
    // NaN has to be tested with isnan, because it compares unequal even to itself.
    EXPECT_TRUE(std::isnan(meterSnr(status, spectrum)));
}

TEST(PanelControls, RoundingAndTitles) {
    // Widths round to the nearest 100 Hz, and the halfway value 12'550 goes up.
    EXPECT_DOUBLE_EQ(roundedWidth(12'549), 12'500);
    EXPECT_DOUBLE_EQ(roundedWidth(12'550), 12'600);
    // Halves round away from zero; rounding them upwards would give -72.
    EXPECT_DOUBLE_EQ(roundedWhole(-72.5), -73);
    EXPECT_EQ(squelchTitle(-150), QStringLiteral("Squelch off"));
    // The off position reaches up to and including -149, so -148 is the lowest threshold shown as
    // a number.
    EXPECT_EQ(squelchTitle(-149), QStringLiteral("Squelch off"));
    EXPECT_EQ(squelchTitle(-148), QStringLiteral("Squelch -148 dBFS"));
    EXPECT_EQ(panelStatusLine(QStringLiteral("Marine"), DemodMode::am),
              QStringLiteral("Marine · AM"));
    // Without a name the separator goes too, leaving the mode alone.
    EXPECT_EQ(panelStatusLine(QString(), DemodMode::am), QStringLiteral("AM"));
    EXPECT_EQ(widthTitle(12'500), QStringLiteral("Width 12.5 kHz"));
    EXPECT_EQ(kbpsText(201.6), QStringLiteral("202 kbit/s"));
    EXPECT_EQ(iqElapsedText(65), QStringLiteral("I/Q 1:05"));
}

}  // namespace

// The first row at the widths of the detail column: whole on one line when it fits, else the
// I/Q control under the reading beside the tall frequency (the least height a short window's
// scope loses), and only when that is too narrow too on a line of its own at the right edge;
// never past the width.
TEST(PanelFirstRow, IqControlWrapsBelowWhenTheRowIsNarrow) {
    // On one line these need 245 + 24 + 198 + 24 + 100 = 591 points, which is why the table tries
    // both 591 and 590.
    const QSizeF frequency(245, 48), reading(198, 36), iq(100, 24);
    struct Row {
        const char* name;
        double width;
        bool wrapped;
        bool underReading;
        QRectF frequency;
        QRectF reading;
        QRectF iq;
        double height;
    };
    // On one line, the lower items are centred on the 48-point frequency: the reading at (48 - 36)
    // / 2 = 6, I/Q at 12. With I/Q under the reading, the stack is 36 + 4 + 24 = 64 high and the
    // frequency is centred on it at y = 8. On a line below, I/Q starts at 48 + 12 = 60 and ends at
    // the right edge: 368 - 100 = 268.
    const Row rows[] = {
        {"wide: one line, I/Q centred at the edge",
         799, false,
         false, {0, 0, 245, 48},
         {269, 6, 198, 36},
         {699, 12, 100, 24},
         48},
        {"exactly fits",
         591, false,
         false, {0, 0, 245, 48},
         {269, 6, 198, 36},
         {491, 12, 100, 24},
         48},
        {"one point short: I/Q under the reading",
         590, true,
         true,  {0, 8, 245, 48},
         {269, 0, 198, 36},
         {269, 40, 100, 24},
         64},
        {"minimum window",
         559, true,
         true,  {0, 8, 245, 48},
         {269, 0, 198, 36},
         {269, 40, 100, 24},
         64},
        {"too narrow beside the frequency: I/Q on a line below",
         368, true,
         false, {0, 0, 245, 48},
         {269, 6, 198, 36},
         {268, 60, 100, 24},
         84},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 24 is the gap between neighbours on a line, 12 the gap above I/Q when it has a line of
        // its own.
        const FirstRowPlaces p = placeFirstRow(frequency, reading, iq, row.width, 24, 12);
        EXPECT_EQ(p.wrapped, row.wrapped);
        EXPECT_EQ(p.underReading, row.underReading);
        EXPECT_EQ(p.frequency, row.frequency);
        EXPECT_EQ(p.reading, row.reading);
        EXPECT_EQ(p.iq, row.iq);
        EXPECT_EQ(p.height, row.height);
        // For a QRectF right() is x plus width, so a control flush with the edge gives exactly the
        // row's width, as in 699 + 100 = 799.
        EXPECT_LE(p.iq.right(), row.width);
    }
    // The narrowest width that still holds the frequency beside the reading, with I/Q beneath: 245
    // + 24 + 198. I/Q adds nothing, being narrower than the reading.
    EXPECT_EQ(firstRowMinimumWidth(frequency, reading, iq, 24), 467);
}
