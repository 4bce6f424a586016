// SPDX-License-Identifier: MIT
#include "core/engine/spectrum_view.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using spectrum_view::Capture;

namespace {

struct SpanRow {
    const char* name;
    Capture capture;
    double startHz;
    double endHz;
};

const SpanRow kSpanRows[] = {
    {"zoom_1_whole_capture",   {2.4e6, 104.3e6, 104.9e6, 1.0}, 103.1e6, 105.5e6},
    {"zoom_2_clamped_right",   {2.4e6, 104.3e6, 104.9e6, 2.0}, 104.3e6, 105.5e6},
    {"zoom_4_centred",         {2.4e6, 104.3e6, 104.9e6, 4.0}, 104.6e6, 105.2e6},
    {"channel_near_the_edge",  {2.4e6, 104.3e6, 105.2e6, 2.0}, 104.3e6, 105.5e6},
    {"channel_left_of_centre", {2.4e6, 104.3e6, 103.2e6, 4.0}, 103.1e6, 103.7e6},
};

}  // namespace

TEST(SpectrumView, VisibleSpan) {
    for (const SpanRow& row : kSpanRows) {
        SCOPED_TRACE(row.name);
        const double start = spectrum_view::viewStart(row.capture);
        EXPECT_NEAR(start, row.startHz, 1e-3);
        EXPECT_NEAR(start + spectrum_view::viewSpan(row.capture), row.endHz, 1e-3);
    }
}

TEST(SpectrumView, Slice) {
    struct Row {
        const char* name;
        std::size_t bins;
        Capture capture;
        std::size_t first;
        std::size_t width;
    };
    // At zoom 4 the view starts 1.5 MHz into 2.4 MHz, at bin 2560 of 4096. Sixteen bins at zoom 16
    // would leave a single bin; the whole spectrum is returned instead.
    const Row rows[] = {
        {"zoom_4_of_4096",       4096, {2.4e6, 104.3e6, 104.9e6, 4.0},      2560, 1024},
        {"zoom_16_of_4096",      4096, {2.4e6, 104.3e6, 104.3e6, 16.0},     1920, 256 },
        {"zoom_1_whole",         4096, {2.4e6, 104.3e6, 104.9e6, 1.0},      0,    4096},
        {"sixteen_bins_whole",   16,   {2.4e6, 104.3e6, 104.9e6, 16.0},     0,    16  },
        {"seventeen_bins_two",   17,   {2.4e6, 104.3e6, 104.3e6, 16.0},     8,    2   },
        {"nan_centre_first_bin", 4096, {2.4e6, std::nan(""), 104.3e6, 4.0}, 0,    1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<float> spectrum(row.bins);
        const auto slice = spectrum_view::viewSlice(row.capture, spectrum);
        // The slice must point into the caller's spectrum: a copy would make this distance
        // meaningless.
        EXPECT_EQ(slice.data() - spectrum.data(), static_cast<std::ptrdiff_t>(row.first));
        EXPECT_EQ(slice.size(), row.width);
    }
}

TEST(SpectrumView, ZoomSteps) {
    struct Row {
        double zoom;
        double in;
        double out;
    };
    // Steps land on powers of two, so 3 goes to 4 or 2. Stepping out leaves 0.5 alone, already
    // below the range.
    const Row rows[] = {
        {1.0,  2.0,  1.0},
        {3.0,  4.0,  2.0},
        {16.0, 16.0, 8.0},
        {0.5,  1.0,  0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        EXPECT_EQ(spectrum_view::zoomedIn(row.zoom), row.in);
        EXPECT_EQ(spectrum_view::zoomedOut(row.zoom), row.out);
    }
    EXPECT_FALSE(spectrum_view::canZoomIn(16.0));
    EXPECT_FALSE(spectrum_view::canZoomOut(1.0));
    EXPECT_TRUE(spectrum_view::canZoomIn(8.0));
}
