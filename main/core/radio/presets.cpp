// SPDX-License-Identifier: MIT
#include "core/radio/presets.h"

#include <cmath>

// Holds the built-in listening plan, finds the preset for a frequency or an id, and rounds
// frequencies to a preset's tuning grid. The plan is built on first use and shared read-only from
// then on, so the pointers the lookups return stay valid until the program's statics are
// destroyed. A frequency lookup asks the presets in plan order, which makes the order of the
// entries part of the behaviour. Short names are cut from the full ones and need not be unique:
// both "Two-way radio (VHF)" and "Two-way radio (UHF)" become "Two-way radio".
QString ListenPreset::shortName() const {
    const qsizetype cut = name.indexOf(QStringLiteral(" ("));
    // A name that has no bracket after a space comes back whole.
    return cut < 0 ? name : name.left(cut);
}

// The ranges are tested one by one, so a gap between them is outside the preset: 145 MHz is not in
// "vhfbiz", although that preset has ranges on both sides of it.
bool ListenPreset::contains(double frequencyHz) const {
    for (const ClosedRange& range : bands) {
        if (range.contains(frequencyHz)) {
            return true;
        }
    }
    return false;
}

double ListenPreset::snap(double frequencyHz) const {
    // Written as a negation so that a NaN step is caught along with zero and negative ones.
    // Dividing by a zero step below would not give a usable frequency.
    if (!(step > 0.0)) {
        return frequencyHz;
    }
    // Outside the preset's ranges the grid is counted from 0 Hz.
    double origin = 0.0;
    // Inside a range the grid starts at its lower edge, because channels need not be whole
    // multiples of the step. For "pmr", 446,010,000 Hz is 0.3 steps above 446,006,250 and snaps
    // back to it; counted from zero it would land on 446,012,500, halfway between two channels.
    // The result is not clamped to the range.
    for (const ClosedRange& range : bands) {
        if (range.contains(frequencyHz)) {
            origin = range.lower;
            break;
        }
    }
    // std::round takes halves away from zero, which is the grid's rule.
    return origin + step * std::round((frequencyHz - origin) / step);
}

size_t qHash(const ListenPreset& p, size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, p.id);
    seed = combine(seed, p.name);
    seed = combine(seed, p.subtitle);
    seed = combine(seed, p.symbol);
    seed = combine(seed, p.mode);
    seed = combine(seed, p.bandwidth);
    // The number of ranges goes in ahead of their edges, so lists of different lengths feed the
    // hash differently from the start. The order of the calls matters, since each result seeds the
    // next.
    seed = combine(seed, p.bands.size());
    for (const ClosedRange& range : p.bands) {
        seed = combine(seed, range.lower);
        seed = combine(seed, range.upper);
    }
    seed = combine(seed, p.start);
    seed = combine(seed, p.step);
    seed = combine(seed, p.about);
    return seed;
}

namespace Presets {
namespace {

// Whole multiples stay exact in a double: 180 * kKHz is exactly 180,000.
constexpr double kKHz = 1'000.0;

// The values are positional, and start and step are both plain numbers, so swapping them would
// still compile. Each start lies in one of its entry's ranges, a whole number of steps above the
// lower edge, so snap() leaves it alone: 104.9 MHz is 169 steps of 100 kHz above 88 MHz. The
// ranges are whole numbers of steps wide too, which keeps a snap inside a range from passing its
// upper edge. Keep both true when adding or changing an entry.
std::vector<ListenPreset> makePlan() {
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    // Frequencies are written in exact hertz so that e.g. 446.00625 MHz is 446,006,250 Hz with
    // no product rounding.
    return {
        {s("fm"),
         s("FM Radio"),
         s("Music and talk stations"),
         s("radio"),
         DemodMode::wfm,
         180 * kKHz,
         {{88'000'000.0, 108'000'000.0}},
         104'900'000.0, 100 * kKHz,
         s("Local stations sound clear even with the small antenna that came with the "
           "receiver.")                                                                     },
        {s("air"),
         s("Aircraft"),
         s("Pilots and air traffic control"),
         s("airplane"),
         DemodMode::am,
         8 * kKHz,
         {{118'000'000.0, 137'000'000.0}},
         118'100'000.0, 25 * kKHz,
         s("Calls are short, so the scanner is the easiest way to catch them. Aircraft in the "
           "sky can be heard much further away than the tower on the ground.")              },
        {s("marine"),
         s("Marine"),
         s("Ships, ports and coast guard"),
         s("ferry"),
         DemodMode::nfm,
         12'500.0,   {{156'000'000.0, 162'025'000.0}},
         156'800'000.0, 25 * kKHz,
         s("Marine VHF. Channel 16 (156.800 MHz) is the calling and distress channel.")     },
        {s("pmr"),
         s("Walkie-talkies"),
         s("Licence-free radios (PMR446)"),
         s("antenna.radiowaves.left.and.right"),
         DemodMode::nfm,
         10 * kKHz,
         {{446'006'250.0, 446'193'750.0}},
         446'006'250.0, 12'500.0,
         s("The 16 licence-free channels used by consumer walkie-talkies.")                 },
        {s("vhfbiz"),
         s("Two-way radio (VHF)"),
         s("Security, farms, taxis, community groups"),
         s("person.2.wave.2"),
         DemodMode::nfm,
         12'500.0,   {{136'000'000.0, 144'000'000.0},
          {146'000'000.0, 156'000'000.0},
          {162'050'000.0, 174'000'000.0}},
         150'000'000.0, 12'500.0,
         s("Licensed radio used by businesses and community groups. Run the scanner to find the "
           "busy channels near you.")                                                       },
        {s("uhfbiz"),
         s("Two-way radio (UHF)"),
         s("Business and security radio"),
         s("dot.radiowaves.left.and.right"),
         DemodMode::nfm,
         12'500.0,   {{420'000'000.0, 430'000'000.0},
          {440'000'000.0, 446'000'000.0},
          {446'200'000.0, 470'000'000.0}},
         455'000'000.0, 12'500.0,
         s("Business radio on higher frequencies, often relayed through hilltop repeaters.")},
        {s("ham2m"),
         s("Ham radio 2 m"),
         s("Amateur voice and repeaters"),
         s("person.wave.2"),
         DemodMode::nfm,
         12'500.0,   {{144'000'000.0, 146'000'000.0}},
         145'500'000.0, 12'500.0,
         s("Licensed amateurs talking locally, mostly through repeaters between 145.6 and "
           "145.8 MHz.")                                                                    },
        {s("ham70"),
         s("Ham radio 70 cm"),
         s("Amateur UHF"),
         s("person.wave.2.fill"),
         DemodMode::nfm,
         12'500.0,   {{430'000'000.0, 440'000'000.0}},
         438'500'000.0, 12'500.0,
         s("Amateur UHF voice and repeaters.")                                              },
        {s("sw"),
         s("Shortwave"),
         s("International broadcasters"),
         s("globe.europe.africa"),
         DemodMode::am,
         8 * kKHz,
         {{5'900'000.0, 6'200'000.0},
          {7'200'000.0, 7'450'000.0},
          {9'400'000.0, 9'900'000.0},
          {11'600'000.0, 12'100'000.0},
          {13'570'000.0, 13'870'000.0},
          {15'100'000.0, 15'800'000.0}},
         9'500'000.0,   5 * kKHz,
         s("Stations from other countries, strongest in the evening. Needs a long wire antenna "
           "outdoors.")                                                                     },
        {s("hamhf"),
         s("Ham radio shortwave"),
         s("Long-distance amateur voice"),
         s("waveform"),
         DemodMode::lsb,
         2'700.0,    {{7'050'000.0, 7'200'000.0}, {14'150'000.0, 14'350'000.0}},
         7'100'000.0,   500.0,
         s("Amateurs talking across countries and continents. Use the fine-tune buttons under "
           "the frequency until voices sound normal.")                                      },
    };
}

}  // namespace

const std::vector<ListenPreset>& all() {
    // A function-local static is initialised once, thread-safely, on first use.
    static const std::vector<ListenPreset> plan = makePlan();
    return plan;
}

// The first match wins. At 144 MHz, where "vhfbiz" ends and "ham2m" begins, "vhfbiz" is asked
// first because it is listed first. A frequency no preset covers, such as 110 MHz, gives null, so
// callers must check. The plan keeps ownership of the result.
const ListenPreset* preset(double frequencyHz) {
    for (const ListenPreset& p : all()) {
        if (p.contains(frequencyHz)) {
            return &p;
        }
    }
    return nullptr;
}

// The comparison is exact and case-sensitive: "FM" does not find "fm", and an unknown id gives
// null.
const ListenPreset* byID(const QString& id) {
    for (const ListenPreset& p : all()) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace Presets
