// SPDX-License-Identifier: MIT
// RDS decoder: 57 kHz subcarrier of the wide-FM multiplex (240 kHz) -> 24 kHz complex baseband ->
// differential biphase bits at 1187.5 bit/s -> 26-bit blocks with offset-word synchronisation ->
// PI, PS, RadioText, PTY and TP.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>

#include "dsp_internal.h"
#include "msid.h"

namespace {

// The input rate is fixed: the mixer table length, the decimation by 10 and the 24,000 in
// kSamplesPerBit all depend on it and must change together.
constexpr double kMpxRate = 240000.0;
constexpr int kMixTable = 80;  // 80 samples at 240 kHz hold exactly 19 cycles of 57 kHz
// A bit lasts about 20.2 baseband samples, so neighbouring candidates lie about one sample apart.
constexpr int kPhases = 20;    // symbol timing candidates per bit
// 24,000 / 1,187.5 baseband samples per bit.
constexpr double kSamplesPerBit = 24000.0 / 1187.5;
// Used baseband samples are dropped only once more than this many have piled up, about 200 bits,
// so the memmove is not paid for at each bit.
constexpr size_t kCompactAbove = 4096;
constexpr int kMaxCandidates = 16;

// Offset words, in the order A, B, C, C', D.
const uint16_t rds_offsets[5] = {0x0FC, 0x198, 0x168, 0x350, 0x1B4};
// Block position of each offset word (C' stands in for C).
const int kOffsetBlock[5] = {0, 1, 2, 2, 3};

const char* const kPtyNames[32] = {
    "None",
    "News",
    "Current affairs",
    "Information",
    "Sport",
    "Education",
    "Drama",
    "Culture",
    "Science",
    "Varied",
    "Pop music",
    "Rock music",
    "Easy listening",
    "Light classical",
    "Serious classical",
    "Other music",
    "Weather",
    "Finance",
    "Children's programmes",
    "Social affairs",
    "Religion",
    "Phone-in",
    "Travel",
    "Leisure",
    "Jazz music",
    "Country music",
    "National music",
    "Oldies music",
    "Folk music",
    "Documentary",
    "Alarm test",
    "Alarm",
};

// data x^10 mod (x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1), shifted through a 10-bit register.
uint32_t crc10(uint32_t data) {
    // Only bits 15 to 0 of data enter, highest first. For data = 1 the register stays 0 until the
    // last step, which leaves 0x1B9; data = 2 shifts that once more to 0x372.
    uint32_t crc = 0;
    for (int i = 15; i >= 0; --i) {
        const uint32_t feedback = ((crc >> 9) & 1u) ^ ((data >> i) & 1u);
        crc = (crc << 1) & 0x3FFu;
        if (feedback) {
            crc ^= 0x1B9u;
        }
    }
    return crc;
}

// The low 10 bits of a block are the CRC of its 16 data bits XORed with an offset word, so an
// intact block yields that offset word. Data 1 under offset A carries 0x1B9 ^ 0x0FC = 0x145, and
// the syndrome is 0x0FC again.
uint32_t syndrome(uint32_t block) {
    return crc10(block >> 10) ^ (block & 0x3FFu);
}

// UTF-8 for the six accented letters of the RDS character set that broadcasters use most.
const char* accented(uint8_t c) {
    // Each string is exactly two bytes long, and rds_text copies exactly two; a longer sequence
    // would need a change there.
    switch (c) {
        case 0x81:
            return "\xC3\xA0";  // a grave
        case 0x82:
            return "\xC3\xA9";  // e acute
        case 0x83:
            return "\xC3\xA8";  // e grave
        case 0x91:
            return "\xC3\xA4";  // a diaeresis
        case 0x97:
            return "\xC3\xB6";  // o diaeresis
        case 0x99:
            return "\xC3\xBC";  // u diaeresis
        default:
            return nullptr;
    }
}

// Trims spaces, optionally collapses inner space runs, converts to UTF-8 and NUL-terminates.
void rds_text(const uint8_t* src, int length, char* out, size_t capacity, bool collapse) {
    int first = 0;
    int last = length - 1;
    while (first <= last && src[first] == ' ') {
        ++first;
    }
    while (last >= first && src[last] == ' ') {
        --last;
    }
    size_t w = 0;
    for (int i = first; i <= last; ++i) {
        // A character is written only while 4 bytes are left, enough for a two-byte letter and the
        // NUL, so a cut never splits a letter. The capacity must be at least 1, as the NUL is
        // written even for blank text.
        if (capacity - w < 4) {
            break;
        }
        const uint8_t c = src[i];
        if (c == ' ' && collapse && i < last && src[i + 1] == ' ') {
            continue;
        }
        if (const char* u = accented(c)) {
            out[w++] = u[0];
            out[w++] = u[1];
        } else {
            // Bytes that are neither accented letters nor printable ASCII turn into spaces only
            // here, after trimming and collapsing have looked at the raw bytes, so these spaces
            // stay.
            out[w++] = (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : ' ';
        }
    }
    out[w] = '\0';
}

struct Candidate {
    // Value of total_bits when the block's last bit had arrived.
    uint64_t position;
    int block;
};

}  // namespace

struct msid_rds {
    float cos_table[kMixTable];
    float negsin_table[kMixTable];
    // Kept between calls so that the mixer's phase runs on without a jump at a call boundary.
    int mix_index;
    msid::Decimator dec_i, dec_q;  // 240 -> 24 kHz
    msid::Buffer mix_i, mix_q;     // at 240 kHz
    msid::Buffer bb_i, bb_q;       // at 24 kHz
    // One count serves both buffers, because the two decimators are set up alike and fed the same
    // number of samples.
    size_t bb_fill;
    uint64_t bb_base;  // baseband samples already discarded from the front
    // Symbol timing.
    uint64_t bit_index;
    double energy[kPhases];
    // Each candidate keeps its own previous symbol, so differential decoding can go on at once
    // when the timing moves to another phase.
    float prev_i[kPhases], prev_q[kPhases];
    int phase;
    // Carrier: smoothed squared symbol.
    float carrier_re, carrier_im;
    // Bit stream and blocks.
    uint32_t reg;
    int bits_since;
    int synced;
    int expected;
    // Rises by 1 with a failed block and falls by 2, not below 0, with a good one.
    int errors;
    uint64_t total_bits;
    Candidate candidates[kMaxCandidates];
    int candidate_count;
    uint16_t group[4];
    int received[4];
    // PS assembly.
    uint8_t ps_buf[8];
    // Bit s is set once segment s, two characters of the name, has been confirmed.
    int ps_mask;
    uint16_t ps_last[4];
    int ps_seen[4];
    // RadioText assembly.
    uint8_t rt_buf[64];
    int rt_mask;
    // Last characters received for each segment, waiting for an identical repeat; a length of 0 in
    // rt_stage_len means none.
    uint8_t rt_stage[16][4];
    int rt_stage_len[16];
    int rt_ab;
    int rt_end;
    // PI confirmation.
    int pi_seen;
    int last_pi;
    msid_rds_info_t info;
};

namespace {

void clear_received(msid_rds* r) {
    std::fill(std::begin(r->received), std::end(r->received), 0);
}

// Published text in info.rt is left alone, so callers keep the last complete message while a new
// one builds up. rt_ab is not touched either; reset_all sets it separately.
void reset_rt(msid_rds* r) {
    std::memset(r->rt_buf, ' ', sizeof r->rt_buf);
    r->rt_mask = 0;
    std::fill(std::begin(r->rt_stage_len), std::end(r->rt_stage_len), 0);
    r->rt_end = -1;
}

// Runs after the fourth block of a group and needs a received block B, which in_sync checks. The
// other words count only where their received flag is set.
void decode_group(msid_rds* r) {
    const uint16_t b = r->group[1];
    r->info.groups += 1;
    const bool version_b = (b & 0x800) != 0;
    int pi = -1;
    if (r->received[0]) {
        pi = r->group[0];
    } else if (version_b && r->received[2]) {
        // A version B group repeats the PI in its third block, which serves when the first was
        // lost.
        pi = r->group[2];
    }
    if (pi >= 0) {
        // The PI is published when two successive readings agree. One differing reading replaces
        // last_pi but leaves the published value standing.
        if (r->pi_seen && r->last_pi == pi) {
            r->info.pi = pi;
            r->info.pi_valid = 1;
        }
        r->last_pi = pi;
        r->pi_seen = 1;
    }
    // Both are taken from a single group without waiting for a repeat. For b = 0x2540 this gives
    // pty 10 and tp 1.
    r->info.pty = (b >> 5) & 31;
    r->info.tp = (b >> 10) & 1;

    const int type = b >> 12;
    if (type == 0) {
        if (!r->received[3]) {
            return;
        }
        const int s = b & 3;
        const uint16_t d = r->group[3];
        // A segment counts once the same two characters arrive twice running for that segment,
        // which filters out wrongly repaired blocks.
        if (r->ps_seen[s] && r->ps_last[s] == d) {
            r->ps_buf[2 * s] = static_cast<uint8_t>(d >> 8);
            r->ps_buf[2 * s + 1] = static_cast<uint8_t>(d & 0xFF);
            r->ps_mask |= 1 << s;
            if (r->ps_mask == 0xF) {
                rds_text(r->ps_buf, 8, r->info.ps, sizeof r->info.ps, false);
                if (r->info.ps[0] != '\0') {
                    r->info.ps_valid = 1;
                }
                // The segment just confirmed starts the next round, so the name is published again
                // only after the other three have been confirmed afresh.
                r->ps_mask = 1 << s;
            }
        }
        r->ps_last[s] = d;
        r->ps_seen[s] = 1;
    } else if (type == 2) {
        const int ab = (b >> 4) & 1;
        // A flipped A/B flag announces a new message, so segments of the old one must not mix with
        // it; -1 means no flag has been seen yet.
        if (r->rt_ab != -1 && ab != r->rt_ab) {
            reset_rt(r);
        }
        r->rt_ab = ab;
        uint8_t chars[4];
        int count;
        if (!version_b) {
            if (!r->received[2] || !r->received[3]) {
                return;
            }
            chars[0] = static_cast<uint8_t>(r->group[2] >> 8);
            chars[1] = static_cast<uint8_t>(r->group[2] & 0xFF);
            chars[2] = static_cast<uint8_t>(r->group[3] >> 8);
            chars[3] = static_cast<uint8_t>(r->group[3] & 0xFF);
            count = 4;
        } else {
            if (!r->received[3]) {
                return;
            }
            chars[0] = static_cast<uint8_t>(r->group[3] >> 8);
            chars[1] = static_cast<uint8_t>(r->group[3] & 0xFF);
            count = 2;
        }
        const int p = b & 15;
        // A length mismatch means an empty stage or a switch between 4 and 2 characters per
        // segment. Either way there is nothing to compare with, so the characters wait for a
        // repeat.
        if (r->rt_stage_len[p] != count) {
            std::memcpy(r->rt_stage[p], chars, static_cast<size_t>(count));
            r->rt_stage_len[p] = count;
            return;
        }
        const bool same = std::memcmp(r->rt_stage[p], chars, static_cast<size_t>(count)) == 0;
        std::memcpy(r->rt_stage[p], chars, static_cast<size_t>(count));
        if (!same) {
            return;
        }
        for (int j = 0; j < count; ++j) {
            // The highest index is 15 x 4 + 3 = 63 for version A and 31 for version B, both inside
            // rt_buf.
            const int q = p * count + j;
            if (chars[j] == 0x0D) {
                if (r->rt_end < 0 || q < r->rt_end) {
                    r->rt_end = q;
                }
                break;
            }
            r->rt_buf[q] = chars[j];
        }
        r->rt_mask |= 1 << p;
        const int length = r->rt_end >= 0 ? r->rt_end : (version_b ? 32 : 64);
        // Rounds up to whole segments. With a carriage return at index 22 and 4 characters per
        // segment, (22 + 3) / 4 = 6 segments are needed and want is 0x3F.
        const int needed = (length + count - 1) / count;
        const int want = needed >= 16 ? 0xFFFF : (1 << needed) - 1;
        if ((r->rt_mask & want) == want) {
            rds_text(r->rt_buf, length, r->info.rt, sizeof r->info.rt, true);
            if (r->info.rt[0] != '\0') {
                r->info.rt_valid = 1;
            }
        }
    }
}

// Which offset word (index into rds_offsets) a block carries, or -1.
int offset_of(uint32_t block) {
    const uint32_t s = syndrome(block);
    for (int k = 0; k < 5; ++k) {
        if (s == rds_offsets[k]) {
            return k;
        }
    }
    return -1;
}

// Block position 3 maps to entry 4, since entry 3 holds C', the alternative accepted at position
// 2.
bool fits(uint32_t block, int expected) {
    const uint32_t s = syndrome(block);
    if (s == rds_offsets[expected == 3 ? 4 : expected]) {
        return true;
    }
    return expected == 2 && s == rds_offsets[3];
}

// Runs at each bit while out of sync, since a block may end at any bit. Sync needs two exact
// offset words whose distance is a whole number of blocks and matches their positions. An all-zero
// register has syndrome 0, which is no offset word.
void hunt(msid_rds* r) {
    const int k = offset_of(r->reg);
    if (k < 0) {
        return;
    }
    const int block = kOffsetBlock[k];
    for (int c = 0; c < r->candidate_count; ++c) {
        const uint64_t d = r->total_bits - r->candidates[c].position;
        // An A ending at bit 100 and a C ending at bit 152 give d = 52, two blocks on, and (2 + 0)
        // % 4 = 2 is the position of C. The largest multiple of 26 that passes is 156, six blocks.
        if (d <= 181 && d % 26 == 0
            && static_cast<int>((d / 26 + static_cast<uint64_t>(r->candidates[c].block)) % 4)
                   == block) {
            r->errors = 0;
            r->bits_since = 0;
            r->synced = 1;
            clear_received(r);
            r->group[block] = static_cast<uint16_t>(r->reg >> 10);
            r->received[block] = 1;
            r->expected = (block + 1) % 4;
            r->candidate_count = 0;
            return;
        }
    }
    int kept = 0;
    for (int c = 0; c < r->candidate_count; ++c) {
        if (r->total_bits - r->candidates[c].position <= 156) {
            r->candidates[kept++] = r->candidates[c];
        }
    }
    r->candidate_count = kept;
    // When the list is full the new sighting is not stored; places free up as entries grow older
    // than 156 bits.
    if (kept < kMaxCandidates) {
        r->candidates[kept] = Candidate{r->total_bits, block};
        r->candidate_count = kept + 1;
    }
}

void in_sync(msid_rds* r) {
    if (++r->bits_since < 26) {
        return;
    }
    r->bits_since = 0;
    const int e = r->expected;
    uint32_t block = r->reg;
    bool ok = fits(block, e);
    // An intact block is tried first, then each single flipped bit, then each pair of adjacent
    // bits, and the first fit wins. Pairs stop at 24 so that both bits stay within the 26.
    for (int k = 0; !ok && k < 26; ++k) {
        if (fits(block ^ (1u << k), e)) {
            block ^= 1u << k;
            ok = true;
        }
    }
    for (int k = 0; !ok && k < 25; ++k) {
        if (fits(block ^ (3u << k), e)) {
            block ^= 3u << k;
            ok = true;
        }
    }
    if (ok) {
        r->errors = r->errors < 3 ? 0 : r->errors - 2;
        if (e == 0) {
            clear_received(r);
        }
        r->group[e] = static_cast<uint16_t>(block >> 10);
        r->received[e] = 1;
    } else {
        r->info.block_errors += 1;
        if (e == 0) {
            clear_received(r);
        }
        const int before = r->errors;
        r->errors += 1;
        // Tests the count before this failure, so from 0 it takes 21 failures in a row to lose
        // sync and go back to hunting.
        if (before >= 20) {
            r->synced = 0;
            r->candidate_count = 0;
        }
    }
    if (e == 3) {
        // Without block B the group type and flags are unknown, so the group is dropped.
        if (r->received[1]) {
            decode_group(r);
        }
        clear_received(r);
    }
    r->expected = (e + 1) % 4;
}

void push_bit(msid_rds* r, int bit) {
    // The mask keeps the newest 26 bits and clears bit 0 for the incoming one. total_bits already
    // includes this bit when hunt notes a position.
    r->reg = ((r->reg << 1) & 0x3FFFFFEu) | static_cast<uint32_t>(bit);
    r->total_bits += 1;
    if (r->synced) {
        in_sync(r);
    } else {
        ++r->bits_since;
        hunt(r);
    }
}

// Decides bit r->bit_index from the baseband; the caller made sure the samples are there.
void decide_bit(msid_rds* r) {
    const double b = static_cast<double>(r->bit_index);
    const float* bi = r->bb_i.data;
    const float* bq = r->bb_q.data;
    const int64_t base = static_cast<int64_t>(r->bb_base);
    for (int m = 0; m < kPhases; ++m) {
        // The start is computed afresh from the bit index, so rounding never accumulates. For bit
        // 0 and phase 0 the halves are samples 0 to 9 and 10 to 19; the first is added and the
        // second subtracted, as a biphase symbol changes sign halfway.
        const double s = b * kSamplesPerBit + m * kSamplesPerBit / kPhases;
        const int64_t a0 = std::llround(s) - base;
        const int64_t a1 = std::llround(s + kSamplesPerBit / 2) - base;
        const int64_t a2 = std::llround(s + kSamplesPerBit) - base;
        float si = 0.0f, sq = 0.0f;
        for (int64_t k = a0; k < a1; ++k) {
            si += bi[k];
            sq += bq[k];
        }
        for (int64_t k = a1; k < a2; ++k) {
            si -= bi[k];
            sq -= bq[k];
        }
        // Updated for all phases at each bit so that they stay comparable; the weight of 0.005
        // averages over roughly 200 bits.
        r->energy[m] = 0.995 * r->energy[m] + 0.005 * (static_cast<double>(si) * si + sq * sq);
        if (m == r->phase) {
            // The squared symbol removes the data's sign and leaves twice the carrier phase.
            r->carrier_re = 0.97f * r->carrier_re + 0.03f * (si * si - sq * sq);
            r->carrier_im = 0.97f * r->carrier_im + 0.03f * (2.0f * si * sq);
            float g;
            if (std::fabs(r->carrier_re) + std::fabs(r->carrier_im) > 0.0f) {
                // Halving the angle leaves it uncertain by pi, but that flips the sign of both
                // factors in g below, so their product and the bit stay the same.
                const float theta = std::atan2(r->carrier_im, r->carrier_re) / 2.0f;
                const float c = std::cos(theta);
                const float sn = std::sin(theta);
                g = (si * c + sq * sn) * (r->prev_i[m] * c + r->prev_q[m] * sn);
            } else {
                g = si * r->prev_i[m] + sq * r->prev_q[m];
            }
            // Differential decoding: a phase reversal between symbols is a 1.
            push_bit(r, g < 0.0f ? 1 : 0);
        }
        // Stored after the decision, which still needs the symbol before this one.
        r->prev_i[m] = si;
        r->prev_q[m] = sq;
    }
    r->bit_index += 1;
    if (r->bit_index % 64 == 0) {
        int best = 0;
        for (int m = 1; m < kPhases; ++m) {
            if (r->energy[m] > r->energy[best]) {
                best = m;
            }
        }
        // A new phase must beat the current one by 15 percent, so noise does not make the timing
        // hop between near-equal neighbours: against 100, 114 stays and 116 switches.
        if (r->energy[best] > 1.15 * r->energy[r->phase]) {
            r->phase = best;
        }
    }
}

// Clears the stream state and results but keeps the filter taps, mixer tables and buffer memory,
// so the handle is ready for a new station without allocating.
void reset_all(msid_rds* r) {
    msid::decim_reset(r->dec_i);
    msid::decim_reset(r->dec_q);
    r->mix_index = 0;
    r->bb_fill = 0;
    r->bb_base = 0;
    r->bit_index = 0;
    std::fill(std::begin(r->energy), std::end(r->energy), 0.0);
    std::fill(std::begin(r->prev_i), std::end(r->prev_i), 0.0f);
    std::fill(std::begin(r->prev_q), std::end(r->prev_q), 0.0f);
    r->phase = 0;
    r->carrier_re = r->carrier_im = 0.0f;
    r->reg = 0;
    r->bits_since = 0;
    r->synced = 0;
    r->expected = 0;
    r->errors = 0;
    r->total_bits = 0;
    r->candidate_count = 0;
    std::fill(std::begin(r->group), std::end(r->group), 0);
    clear_received(r);
    std::memset(r->ps_buf, ' ', sizeof r->ps_buf);
    r->ps_mask = 0;
    std::fill(std::begin(r->ps_last), std::end(r->ps_last), 0);
    std::fill(std::begin(r->ps_seen), std::end(r->ps_seen), 0);
    reset_rt(r);
    r->rt_ab = -1;
    r->pi_seen = 0;
    r->last_pi = 0;
    std::memset(&r->info, 0, sizeof r->info);
    // 0 is a real programme type, so -1 marks that none has been received.
    r->info.pty = -1;
}

void free_all(msid_rds* r) {
    msid::decim_free(r->dec_i);
    msid::decim_free(r->dec_q);
    msid::release(r->mix_i);
    msid::release(r->mix_q);
    msid::release(r->bb_i);
    msid::release(r->bb_q);
    // The object was built by placement new in calloc memory, so its destructor is called by hand
    // and the memory goes back through free; delete would not match.
    r->~msid_rds();
    std::free(r);
}

}  // namespace

extern "C" {

msid_rds_t* msid_rds_new(void) {
    void* mem = std::calloc(1, sizeof(msid_rds));
    if (mem == nullptr) {
        return nullptr;
    }
    msid_rds* r = new (mem) msid_rds();
    for (int i = 0; i < kMixTable; ++i) {
        const double a = 2.0 * std::numbers::pi * 57000.0 * i / kMpxRate;
        r->cos_table[i] = static_cast<float>(std::cos(a));
        // Multiplying by cosine and negative sine shifts the spectrum down by 57 kHz, which puts
        // the subcarrier at 0 Hz.
        r->negsin_table[i] = static_cast<float>(-std::sin(a));
    }
    if (!msid::decim_init(r->dec_i, 401, 10, 2400.0, kMpxRate)
        || !msid::decim_init(r->dec_q, 401, 10, 2400.0, kMpxRate)) {
        free_all(r);
        return nullptr;
    }
    reset_all(r);
    return r;
}

void msid_rds_free(msid_rds_t* r) {
    if (r != nullptr) {
        free_all(r);
    }
}

void msid_rds_reset(msid_rds_t* r) {
    if (r != nullptr) {
        reset_all(r);
    }
}

void msid_rds_process(msid_rds_t* r, const float* mpx, size_t count) {
    if (r == nullptr || mpx == nullptr || count == 0) {
        return;
    }
    const size_t bb_need = r->bb_fill + msid::decim_max_out(r->dec_i, count);
    // All memory is obtained before any stream state changes, so a failure here skips this input
    // and leaves the mixer, filters and bit timing as they were.
    if (!msid::grow(r->mix_i, count) || !msid::grow(r->mix_q, count)
        || !msid::grow(r->bb_i, bb_need) || !msid::grow(r->bb_q, bb_need)
        || !msid::decim_reserve(r->dec_i, count) || !msid::decim_reserve(r->dec_q, count)) {
        return;
    }
    // Mix the 57 kHz subcarrier to 0 Hz (at 240 kHz).
    float* mi = r->mix_i.data;
    float* mq = r->mix_q.data;
    int k = r->mix_index;
    for (size_t i = 0; i < count; ++i) {
        // A non-finite sample would stay in the timing energies and carrier estimate for good.
        const float x = msid::finite_or_zero(mpx[i]);
        mi[i] = x * r->cos_table[k];
        mq[i] = x * r->negsin_table[k];
        k = k + 1 == kMixTable ? 0 : k + 1;
    }
    r->mix_index = k;
    // At 24 kHz.
    const size_t got = msid::decim_run(r->dec_i, mi, count, r->bb_i.data + r->bb_fill);
    msid::decim_run(r->dec_q, mq, count, r->bb_q.data + r->bb_fill);
    r->bb_fill += got;

    for (;;) {
        // The latest phase starts almost a bit late, so its window ends just short of two bits on.
        // For bit 0 that end is sample 39, while the loop waits for 42.
        const auto last = static_cast<uint64_t>((r->bit_index + 2) * kSamplesPerBit);
        if (r->bb_base + r->bb_fill < last + 2) {
            break;
        }
        decide_bit(r);
        const auto start = static_cast<uint64_t>(r->bit_index * kSamplesPerBit);
        // The first test keeps the unsigned subtraction from wrapping. Four samples before the
        // next bit are kept as a margin, and bb_base grows by what is dropped, so absolute
        // positions still map to the right samples.
        if (start > r->bb_base + 4 && start - r->bb_base - 4 > kCompactAbove) {
            const size_t drop = static_cast<size_t>(start - r->bb_base - 4);
            std::memmove(r->bb_i.data, r->bb_i.data + drop, sizeof(float) * (r->bb_fill - drop));
            std::memmove(r->bb_q.data, r->bb_q.data + drop, sizeof(float) * (r->bb_fill - drop));
            r->bb_fill -= drop;
            r->bb_base += drop;
        }
    }
}

void msid_rds_info(const msid_rds_t* r, msid_rds_info_t* out) {
    if (out == nullptr) {
        return;
    }
    // A null handle reports the same as one that has just been reset.
    if (r == nullptr) {
        std::memset(out, 0, sizeof *out);
        out->pty = -1;
        return;
    }
    *out = r->info;
}

const char* msid_rds_pty_name(unsigned pty) {
    return pty < 32 ? kPtyNames[pty] : nullptr;
}

// Gives the CRC without an offset word and ignores bits above 15; data 1 returns 441.
int msid_rds_checkword(int data) {
    return static_cast<int>(crc10(static_cast<uint32_t>(data) & 0xFFFFu));
}

}  // extern "C"
