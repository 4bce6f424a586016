// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string_view>

// The application names its icons with symbol names ("play.fill", "waveform"); one table maps
// each to a bundled SVG file under :/sondrelix/icons/.
struct SymbolEntry {
    std::string_view name;
    std::string_view file;  // "outline/…svg" or "filled/…svg"
};

std::span<const SymbolEntry> symbolTable();

// The SVG file for a symbol name, or nothing for a name the table does not know.
std::optional<std::string_view> symbolFile(std::string_view name);

// Filled glyphs are solid shapes: a stroke weight does not apply to them.
bool isFilledSymbolFile(std::string_view file);
