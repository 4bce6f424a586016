// SPDX-License-Identifier: MIT
#include "ui/design/symbol_table.h"

#include <algorithm>
#include <array>

namespace {

// Symbol name -> bundled SVG (Tabler Icons, MIT; licence in resources/icons/LICENSE). Sorted by
// name for the binary search below. Three names share a file where no closer glyph exists.
constexpr std::array<SymbolEntry, 89> kSymbols{
    {
     {"airplane", "filled/plane.svg"},
     {"antenna.radiowaves.left.and.right", "outline/building-broadcast-tower.svg"},
     {"antenna.radiowaves.left.and.right.slash", "outline/broadcast-off.svg"},
     {"arrow.clockwise", "outline/reload.svg"},
     {"arrow.left.and.line.vertical.and.arrow.right", "outline/arrow-bar-both.svg"},
     {"arrow.right.and.line.vertical.and.arrow.left", "outline/viewport-narrow.svg"},
     {"arrow.triangle.2.circlepath", "outline/refresh.svg"},
     {"arrow.up.and.down", "outline/arrows-vertical.svg"},
     {"arrow.up.left.and.arrow.down.right", "outline/arrows-diagonal-2.svg"},
     {"bell", "outline/bell.svg"},
     {"bell.fill", "filled/bell.svg"},
     {"bolt.slash", "outline/bolt-off.svg"},
     {"cable.connector", "outline/plug-connected.svg"},
     {"cable.connector.slash", "outline/plug-connected-x.svg"},
     {"calendar.badge.clock", "outline/calendar-time.svg"},
     {"camera", "outline/camera.svg"},
     {"chart.bar.xaxis", "outline/chart-bar.svg"},
     {"checkmark.circle", "outline/circle-check.svg"},
     {"checkmark.circle.fill", "filled/circle-check.svg"},
     {"chevron.down", "outline/chevron-down.svg"},
     {"chevron.left", "outline/chevron-left.svg"},
     {"chevron.right", "outline/chevron-right.svg"},
     {"circle", "outline/circle.svg"},
     {"clock", "outline/clock.svg"},
     {"dial.medium", "outline/gauge.svg"},
     {"doc.text.magnifyingglass", "outline/file-search.svg"},
     {"dot.radiowaves.left.and.right", "outline/access-point.svg"},
     {"dot.radiowaves.up.forward", "outline/radar-2.svg"},
     {"ear", "outline/ear.svg"},
     {"exclamationmark.circle", "outline/alert-circle.svg"},
     {"exclamationmark.circle.fill", "filled/alert-circle.svg"},
     {"exclamationmark.triangle", "outline/alert-triangle.svg"},
     {"exclamationmark.triangle.fill", "filled/alert-triangle.svg"},
     {"ferry", "outline/ferry.svg"},
     {"folder", "outline/folder.svg"},
     {"gearshape", "outline/settings.svg"},
     {"globe.europe.africa", "outline/world.svg"},
     {"hand.point.left", "outline/hand-finger-left.svg"},
     {"headphones", "outline/headphones.svg"},
     {"info.circle", "outline/info-circle.svg"},
     {"keyboard", "outline/keyboard.svg"},
     {"largecircle.fill.circle", "outline/circle-dot.svg"},
     {"lightbulb", "outline/bulb.svg"},
     {"list.bullet", "outline/list.svg"},
     {"magnifyingglass", "outline/search.svg"},
     {"map.fill", "filled/map.svg"},
     {"minus", "outline/minus.svg"},
     {"minus.magnifyingglass", "outline/zoom-out.svg"},
     {"network", "outline/network.svg"},
     {"paperplane.fill", "filled/send.svg"},
     {"pause.circle", "outline/circle-pause.svg"},
     {"pause.fill", "filled/player-pause.svg"},
     {"person.2.wave.2", "outline/users.svg"},
     {"person.wave.2", "outline/user.svg"},
     {"person.wave.2.fill", "filled/user.svg"},
     {"play.circle", "outline/circle-play.svg"},
     {"play.circle.fill", "filled/circle-play.svg"},
     {"play.fill", "filled/player-play.svg"},
     {"plus", "outline/plus.svg"},
     {"plus.circle", "outline/circle-plus.svg"},
     {"plus.magnifyingglass", "outline/zoom-in.svg"},
     {"radio", "outline/radio.svg"},
     {"record.circle", "outline/circle-dot.svg"},
     {"record.circle.fill", "filled/circle-dot.svg"},
     {"repeat", "outline/repeat.svg"},
     {"ruler", "outline/ruler-2.svg"},
     {"slider.vertical.3", "outline/adjustments.svg"},
     {"speaker.fill", "filled/volume-4.svg"},
     {"speaker.slash", "outline/volume-off.svg"},
     {"speaker.slash.fill", "outline/volume-off.svg"},
     {"speaker.wave.1", "outline/volume-2.svg"},
     {"speaker.wave.2.fill", "outline/volume.svg"},
     {"speaker.wave.3.fill", "outline/volume.svg"},
     {"square.and.arrow.down", "outline/download.svg"},
     {"square.and.arrow.up", "outline/upload.svg"},
     {"square.grid.2x2", "outline/layout-grid.svg"},
     {"square.stack.3d.down.right", "outline/stack-2.svg"},
     {"star", "outline/star.svg"},
     {"star.fill", "filled/star.svg"},
     {"stop.circle.fill", "filled/circle-stop.svg"},
     {"stop.fill", "filled/player-stop.svg"},
     {"text.bubble", "outline/message.svg"},
     {"trash", "outline/trash.svg"},
     {"waveform", "outline/waveform.svg"},
     {"waveform.badge.plus", "outline/playlist-add.svg"},
     {"waveform.path.ecg", "outline/activity.svg"},
     {"wifi.exclamationmark", "outline/wifi-off.svg"},
     {"xmark", "outline/x.svg"},
     {"xmark.circle.fill", "filled/circle-x.svg"},
     }
};

// Checks the order while compiling, comparing each entry with the one before it; the loop starts
// at 1 because entry 0 has no predecessor. The order is that of the characters' codes, as
// string_view compares them: a name comes before its own extensions ("bell" before "bell.fill"),
// and a digit comes before a letter ("person.2.wave.2" before "person.wave.2").
constexpr bool sortedByName() {
    for (size_t i = 1; i < kSymbols.size(); ++i) {
        // Demanding strictly less also rejects a name entered twice, of which the search could
        // only ever find the first. An array declared longer than its list of entries fails here
        // too: the left-over entries have empty names, which sort before every other name.
        if (!(kSymbols[i - 1].name < kSymbols[i].name)) {
            return false;
        }
    }
    return true;
}
// An entry put in the wrong place stops the build; otherwise the binary search could miss names
// that are in the table.
static_assert(sortedByName(), "symbol table must stay sorted by name");

}  // namespace

// The span points into the constant array, which exists for the whole run of the program, so
// callers may keep it.
std::span<const SymbolEntry> symbolTable() {
    return kSymbols;
}

std::optional<std::string_view> symbolFile(std::string_view name) {
    // Finds the first entry whose name is not less than the one asked for, in about seven
    // comparisons for 89 entries. The lambda takes an entry and a plain name, so no SymbolEntry
    // has to be built for the search.
    auto it = std::lower_bound(kSymbols.begin(), kSymbols.end(), name,
                               [](const SymbolEntry& e, std::string_view n) { return e.name < n; });
    // The search gives a position even for an unknown name, so the name must be compared again:
    // "bell.f" lands on "bell.fill" and is refused. A name after the last entry gives end(), which
    // must be tested first because it cannot be dereferenced.
    if (it == kSymbols.end() || it->name != name) {
        return std::nullopt;
    }
    // The path is relative, with its "outline/" or "filled/" folder in front, and views a string
    // literal, so it stays valid after the call.
    return it->file;
}

// Goes by the folder of the file, not by the symbol's name, because the two can differ:
// "speaker.slash.fill" is drawn from "outline/volume-off.svg" and so counts as not filled. Pass
// the result of symbolFile() here, not the symbol name.
bool isFilledSymbolFile(std::string_view file) {
    return file.starts_with("filled/");
}
