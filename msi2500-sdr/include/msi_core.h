// SPDX-License-Identifier: MIT
/* msi_core: the pure arithmetic and sample path of the receiver library.
 *
 * Register maths of the MSi2500 bridge and MSi001 tuner (sample clock, synthesiser, filters,
 * gain, AGC step, reference spurs, settle time), and the delivery path that turns the bridge's
 * 1024-byte sample blocks into signed 16-bit I/Q pairs: block reassembly, the sample-counter
 * sequence check, the retune hold, unpacking of the four formats, DC and gain/phase imbalance
 * correction, and the level sums of the AGC.
 *
 * Nothing here touches USB or allocates. The register functions keep no state and are safe on any
 * thread. The records below are owned by the caller (the driver embeds them in its device
 * handle); functions on them run on the USB thread unless a comment says otherwise.
 *
 * ref_hz everywhere is the corrected crystal: 24,000,000 x (1 + ppm x 1e-6) Hz.
 */
#ifndef MSI_CORE_H
#define MSI_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "msi2500.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MSI_CORE_XTAL_HZ 24000000.0
#define MSI_CORE_BLOCK_BYTES 1024u
#define MSI_CORE_BLOCK_HEADER_BYTES 16u
#define MSI_CORE_MAX_BLOCK_PAIRS 504u /* format 4 */
#define MSI_CORE_MIN_RATE_SPS 1300000u
#define MSI_CORE_MAX_RATE_SPS 12096000u
#define MSI_CORE_MAX_BW_HZ 8000000u
#define MSI_CORE_MAX_GAIN_DB 102
#define MSI_CORE_MAX_IF_REDUCTION_DB 59
#define MSI_CORE_BAND_COUNT 7u
#define MSI_CORE_BW_COUNT 8u
#define MSI_CORE_IQ_UPDATE_PAIRS 262144u  /* pairs accumulated per I/Q estimate */
#define MSI_CORE_IQ_SMOOTHING 0.8f        /* weight of the old estimate in later updates */
#define MSI_CORE_HOLD_RETUNING UINT64_MAX /* settle deadline while a retune is in progress */

/* ---- Register maths -------------------------------------------------------------------------*/

/* One row of the tuner's band table, ascending by upper bound. */
typedef struct msi_band {
    uint64_t upper_hz;  /* exclusive upper bound (the last row: 2,000,000,001) */
    uint8_t code;       /* tuner mode bits: 1, 2, 4, 8 or 16 */
    uint8_t lo_div;     /* LO divider */
    uint8_t upconvert;  /* 1: shifted up by 5 x ref before the synthesiser */
    uint32_t reg8;      /* bridge register 8 word: front-end path */
    uint8_t lna_red_db; /* LNA gain reduction of this band: 24, 7 or 5 dB */
} msi_band_t;

/* One IF filter of the tuner. */
typedef struct msi_bw {
    uint32_t width_hz;
    uint8_t code;
} msi_bw_t;

/* Bridge sample-clock words (msi_core_adc_regs). */
typedef struct msi_adc_regs {
    uint32_t reg3;      /* PLL word: format, integer N, divider */
    uint32_t reg4;      /* low 20 bits of the fraction */
    uint32_t reg7;      /* format word */
    double actual_rate; /* S/s the clock reaches */
} msi_adc_regs_t;

/* Tuner words for one frequency (msi_core_tuner_regs). */
typedef struct msi_tuner_regs {
    const msi_band_t* band; /* row of msi_core_bands() */
    uint32_t reg0;          /* tuner word 0: mode, IF mode and filter */
    uint32_t reg2;          /* tuner word 2: integer N and coarse fraction (3000ths) */
    uint32_t reg3;          /* tuner word 3: fine fraction */
    uint32_t reg5;          /* tuner word 5: synthesiser set-up, always 0x28BB85 */
    uint8_t filter_code;
    uint32_t filter_hz;
    double actual_hz; /* frequency the synthesiser reaches */
} msi_tuner_regs_t;

/* The seven band rows and the eight IF filters (ascending), static for the program's life. */
const msi_band_t* msi_core_bands(void);
const msi_bw_t* msi_core_bw_table(void);

/* Pairs per 1024-byte block: 252, 336, 384, 504 for formats 1..4; 0 for any other format. */
uint32_t msi_core_pairs_per_block(uint32_t format);

/* `format` unchanged when not 0; else the automatic choice: 1 up to 6,048,000 S/s, 2 up to
   8,064,000, 3 up to 9,216,000, 4 above. */
uint32_t msi_core_resolve_format(uint32_t format, uint32_t rate_sps);

/* Highest rate of a format (pairs per block x 24,000); 0 for any other format. */
uint32_t msi_core_format_max_rate(uint32_t format);

/* Bridge clock words for rate_sps in `format`. MSI_ERR_RANGE for ref_hz <= 0 (or NaN), a rate
   outside 1,300,000..12,096,000, a NULL out, a format outside 1..4, or a rate the PLL cannot make.
   *out is written only on success. */
int msi_core_adc_regs(uint32_t rate_sps, uint32_t format, msi_adc_regs_t* out, double ref_hz);

/* The band row covering freq_hz, or NULL outside 100 kHz..2 GHz and in the gap from 250,000,000
   to 419,999,999 Hz. */
const msi_band_t* msi_core_band_for(uint64_t freq_hz);

/* IF filter for a request (0 = automatic: widest not wider than rate_sps, at least 200 kHz; else
   the narrowest at least as wide as the request). Writes the code and width to the optional out
   pointers. MSI_ERR_RANGE for a request above 8,000,000 Hz. */
int msi_core_pick_bandwidth(uint32_t request_hz, uint32_t rate_sps, uint8_t* code_out,
                            uint32_t* width_out);

/* Writes min(capacity, 8) filter widths, ascending, into out (may be NULL). Returns 8. */
int msi_core_list_bandwidths(uint32_t* out, size_t capacity);

/* Settle time after a retune in microseconds: 2,500 within one band row, 3,000 across rows or
   when either frequency has no row. */
uint32_t msi_core_settle_us(uint64_t old_hz, uint64_t new_hz);

/* Tuner words for freq_hz with the filter request bw_request_hz (0 automatic, chosen by
   rate_sps). MSI_ERR_RANGE for ref_hz <= 0 (or NaN), a NULL out, a frequency without band row, a
   filter request above 8 MHz, or a synthesiser value out of reach. *out is written only on
   success. */
int msi_core_tuner_regs(uint64_t freq_hz, uint32_t bw_request_hz, uint32_t rate_sps,
                        msi_tuner_regs_t* out, double ref_hz);

/* Tuner word 1 (gain) for the reductions; band may be NULL (24 dB LNA, non-AM layout).
   if_reduction_db is clamped to 0..59. */
uint32_t msi_core_gain_reg(const msi_band_t* band, int lna, int mixer, int if_reduction_db);

/* Splits a total gain (clamped to 0..102 dB) into reductions: the IF stage first (up to 59 dB),
   then the mixer's 19 dB, then the band's LNA reduction. band may be NULL (24 dB). The out
   pointers are optional. */
void msi_core_gain_split(int total_db, const msi_band_t* band, int* lna, int* mixer,
                         int* if_reduction_db);

/* 102 - mixer 19 - LNA reduction of the band (24 for NULL) - IF reduction. */
int msi_core_gain_total(const msi_band_t* band, int lna, int mixer, int if_reduction_db);

/* Reference harmonics k x spacing_hz (k >= 1) inside centre_hz +- span_hz/2 (ends included),
   then, when span / 2,048,000 is above 0.5 and within 1e-4 of a whole number, centre -+ 9 x
   span / 32. Writes them in that order while capacity lasts (out may be NULL) and returns how many
   there are. 0 for a span or spacing of 0 or below, or non-finite input. */
int msi_core_reference_spurs(double* out, size_t capacity, double centre_hz, double span_hz,
                             double spacing_hz);

/* One AGC step from the measured levels: peak above -3 dBFS lowers by 6 dB; RMS more than 4 dB
   above target lowers by half the excess (1..6 dB); RMS more than 4 dB below raises by half the
   shortfall (1..6 dB) but not beyond the headroom below a -6 dBFS peak. Result 0..102 dB. NaN
   levels leave the gain unchanged (clamped). */
int msi_core_agc_step(int gain_db, float rms_dbfs, float peak_dbfs, float target_dbfs);

/* ---- Sample blocks --------------------------------------------------------------------------*/

/* Sample-counter sequence check of one stream. Zero it to start (msi_core_rx_restart does). */
typedef struct msi_block_tracker {
    uint32_t expected; /* counter of the next block */
    int32_t synced;
    int32_t countdown; /* start-up blocks still to drop */
    uint64_t samples_lost;
    uint64_t gap_events;
    uint64_t resyncs;
    uint64_t stale_blocks;
    uint64_t startup_blocks;
} msi_block_tracker_t;

/* Sums over I/Q pairs for one imbalance estimate. */
typedef struct msi_iq_accum {
    double n;
    double sum_i;
    double sum_q;
    double sum_ii;
    double sum_qq;
    double sum_iq;
} msi_iq_accum_t;

/* Learned DC offsets and gain/phase correction. Kept across restarts of the stream. */
typedef struct msi_iq_state {
    float dc_i;
    float dc_q;
    float gain;
    float phase;
    int32_t valid;
} msi_iq_state_t;

/* Level sums over delivered (corrected) pairs, taken every 250 ms for the AGC. */
typedef struct msi_level_sums {
    double sum_power; /* sum of I^2 + Q^2 */
    double sum_i;
    double sum_q;
    uint64_t count; /* values summed, two per pair */
    int32_t peak;   /* largest |I| or |Q|; |-32768| counts as 32768 */
} msi_level_sums_t;

/* Sample-clock estimator that times each block for the retune hold. */
typedef struct msi_clock_est {
    uint64_t completion_ns;      /* latest transfer completion, monotonic ns (set by the driver) */
    uint64_t prev_completion_ns; /* completion time of the previous estimate */
    double offset_s;             /* monotonic time minus stream time, following early arrivals */
    int32_t have_estimate;
    uint32_t last_counter;
    uint64_t counter_high; /* steps of 2^32 */
} msi_clock_est_t;

/* A block that arrives more than this earlier than the estimate allows shows that the counter
   stepped without samples passing (see msi_core_clock_block_time). */
#define MSI_CORE_CLOCK_LATE_NS 200000ull

/* Sequence check of one 1024-byte block, then unpacking into out (room for 2 x 504 values).
   Returns the pairs written: 0 for a stale or start-up block or a format outside 1..4 (out
   untouched), else the format's pairs per block. Out-of-sequence blocks are counted (forward:
   samples_lost and gap_events; backward: resyncs) and still delivered. */
uint32_t msi_core_unpack_block(uint32_t format, msi_block_tracker_t* tracker, const uint8_t* block,
                               int16_t* out);

/* Unpacks the samples of one 1024-byte block in `format` without any sequence check. Returns the
   pairs written (0 for a format outside 1..4). */
uint32_t msi_core_unpack_samples(uint32_t format, const uint8_t* block, int16_t* out);

/* Adds pairs (I even, Q odd) to the accumulator. */
void msi_core_iq_accumulate(msi_iq_accum_t* acc, const int16_t* iq, size_t pairs);

/* Estimates DC and imbalance from acc and blends it into st: taken in full when st is not yet
   valid, else new = smoothing x old + (1 - smoothing) x estimate. Leaves st unchanged when the
   measurement is unusable (under 1,000 pairs, a variance below 1, gain ratio outside 0.5..2,
   phase factor beyond +-0.5). */
void msi_core_iq_update(msi_iq_state_t* st, const msi_iq_accum_t* acc, float smoothing);

/* Removes DC and imbalance in place: I' = I - dI, Q' = ((I - dI) p + (Q - dQ)) g, rounded to
   nearest (ties to even) and clamped to -32767..32767. Does nothing while st is not valid or
   holds values far outside what msi_core_iq_update produces. */
void msi_core_iq_apply(const msi_iq_state_t* st, int16_t* iq, size_t pairs);

/* Adds pairs to the level sums. */
void msi_core_levels_add(msi_level_sums_t* sums, const int16_t* iq, size_t pairs);

/* RMS (AC power, DC removed) and peak level in dBFS from the sums; returns 0 and writes nothing
   when no values were summed, else 1. Out pointers optional. */
int msi_core_levels_measure(const msi_level_sums_t* sums, float* rms_dbfs, float* peak_dbfs);

/* Monotonic time of the last sample of a block with sample counter `counter` holding `pairs`,
   in ns (0 when not positive), estimated from est->completion_ns and the sample rate. Updates the
   estimator (counter wrap, offset following the earliest arrivals, creeping up by at most 50 us
   per second; a counter that steps back, or skips ahead while the block arrives more than
   MSI_CORE_CLOCK_LATE_NS earlier than samples lost on the way allow, moves the offset by the
   jump, so that the block follows the one before). */
uint64_t msi_core_clock_block_time(msi_clock_est_t* est, uint32_t counter, uint32_t pairs,
                                   double rate_sps);

/* ---- Delivery path --------------------------------------------------------------------------*/

/* Delivery state of one streaming device, embedded in the driver's handle.
   Set-up fields: written by the driver while no delivery runs (before start or during a restart).
   USB-thread fields: touched only by the delivery path and the USB thread.
   Shared fields (trailing underscore): atomics; use only the msi_core_rx_* calls below. */
typedef struct msi_core_rx {
    /* set-up */
    uint32_t format; /* 1..4, in effect for the stream */
    double rate_sps; /* actual sample rate (nominal used when 0) */
    double nominal_rate_sps;
    int32_t debug_level; /* MSI_DEBUG: 2 or more logs sequence mismatches */
    msi_rx_callback_t callback;
    void* user;
    int16_t* buffer;     /* sample buffer, owned by the driver */
    size_t buffer_pairs; /* its size in pairs: at least MSI_CORE_MAX_BLOCK_PAIRS */
    /* USB thread */
    uint8_t partial[MSI_CORE_BLOCK_BYTES];
    size_t fill;
    msi_block_tracker_t tracker;
    msi_iq_accum_t accum;
    msi_iq_state_t iq;
    msi_level_sums_t levels;
    msi_clock_est_t clock;
    /* shared */
    uint32_t accept_;
    uint32_t in_delivery_;
    uint32_t iq_on_;
    uint32_t data_arrived_;
    uint64_t deadline_ns_;
    uint64_t hold_dropped_;
    uint64_t last_data_ms_;
    uint64_t samples_;
    uint64_t samples_lost_;
    uint64_t gap_events_;
    uint64_t resyncs_;
    uint64_t stale_blocks_;
    uint64_t startup_blocks_;
    uint64_t disturbances_;
    uint64_t hold_pairs_; /* pairs the pending hold lets pass after the retune before it ends */
    uint64_t hold_serial_;
    /* USB thread: pairs of every block taken since msi_core_rx_init (held, dropped or delivered),
       and where in that count the pending hold ends */
    uint64_t taken_pairs;
    uint64_t hold_end_pairs;
    uint64_t hold_anchored; /* hold_serial_ of the hold whose end is placed */
} msi_core_rx_t;

/* Pairs a sample buffer needs so that one piece of piece_bytes is delivered in one callback. */
size_t msi_core_rx_buffer_pairs(size_t piece_bytes);

/* Zeroes everything, including the learned I/Q correction (at open). */
void msi_core_rx_init(msi_core_rx_t* rx);

/* Start or restart of the stream, while no delivery runs: clears the partial block, the
   tracker, the I/Q accumulator, the estimator, the settle deadline and the data-arrived flag.
   The I/Q correction state, statistics and level sums stay. */
void msi_core_rx_restart(msi_core_rx_t* rx);

/* Zeroes the published counters (samples and the five block counters) and the hold count. */
void msi_core_rx_clear_stats(msi_core_rx_t* rx);

/* Delivers one piece of received data (one isochronous packet or bulk transfer, any length):
   reassembles whole blocks (keeping a remainder for the next piece), checks and unpacks them
   into the sample buffer, applies the retune hold, publishes the block counters, corrects I/Q
   when on, adds the level sums, counts samples, notes the data time and calls the receive
   callback. When the sample buffer fills before the piece ends, the collected pairs are handed
   on and the buffer reused. Does nothing while not accepting data. Returns the pairs delivered.
   USB thread only. */
size_t msi_core_rx_deliver(msi_core_rx_t* rx, const uint8_t* data, size_t len);

/* Accept-data flag (deliver does nothing while clear). Any thread. */
void msi_core_rx_set_accept(msi_core_rx_t* rx, int on);
int msi_core_rx_accepting(const msi_core_rx_t* rx);

/* I/Q correction flag, taken by the next delivery. Any thread. */
void msi_core_rx_set_iq_correction(msi_core_rx_t* rx, int on);
int msi_core_rx_iq_correction(const msi_core_rx_t* rx);

/* 1 while a delivery runs (a retune waits for 0 after setting the deadline). Any thread. */
int msi_core_rx_in_delivery(const msi_core_rx_t* rx);

/* Settle hold. deadline_ns (monotonic): 0 none, MSI_CORE_HOLD_RETUNING while a retune runs
   (every block is held). Otherwise blocks are dropped and counted until one is both dated at or
   after the deadline by the clock estimate and preceded, since the retune, by hold_pairs pairs
   taken from the stream; that block clears the deadline (compare-and-exchange, so a newer one
   stays) and is delivered. The count starts where the stream stands when the delivery path first
   sees the deadline, which is no earlier than the retune: a USB thread running late can only
   make the hold end later. Set hold_pairs to what may still arrive from before the retune (what
   the transfers in flight and the bridge can hold, and a part-reassembled block) plus the settle
   time: no block sampled before the tuner settled then ends it, however late the blocks arrive.
   Any thread. */
void msi_core_rx_set_hold(msi_core_rx_t* rx, uint64_t deadline_ns, uint64_t hold_pairs);
/* msi_core_rx_set_hold(rx, deadline_ns, 0): the hold ends by the clock estimate alone. */
void msi_core_rx_set_deadline(msi_core_rx_t* rx, uint64_t deadline_ns);
uint64_t msi_core_rx_deadline(const msi_core_rx_t* rx);

/* Counts a disturbance for a retune that could not wait for the delivery under way, whose blocks
   of the old tuning may reach the callback after it. Any thread. */
void msi_core_rx_taint_hold(msi_core_rx_t* rx);

/* Disturbances so far (never reset): each time the pairs handed to the callback may not be one
   whole, contiguous run of the tuning they are dated in. Counted are a delivered block after
   blocks missing or out of order, a start or restart of the stream, and a tainted retune. Each
   is counted before the pairs it concerns reach the callback. Any thread. */
uint64_t msi_core_rx_disturbances(const msi_core_rx_t* rx);

/* Pairs dropped by settle holds since the last msi_core_rx_clear_stats. Any thread. */
uint64_t msi_core_rx_hold_dropped(const msi_core_rx_t* rx);

/* 1 when data was delivered since the last restart. Any thread. */
int msi_core_rx_data_arrived(const msi_core_rx_t* rx);

/* Monotonic ms of the last delivered data; the driver sets it at start and restart. */
uint64_t msi_core_rx_last_data_ms(const msi_core_rx_t* rx);
void msi_core_rx_set_last_data_ms(msi_core_rx_t* rx, uint64_t ms);

/* Writes samples, samples_lost, gap_events, resyncs, stale_blocks and startup_blocks into out;
   the other fields are left for the driver. Any thread. */
void msi_core_rx_stats(const msi_core_rx_t* rx, msi_stats_t* out);

/* Copies the level sums into out (optional) and clears them. USB thread only. */
void msi_core_rx_take_levels(msi_core_rx_t* rx, msi_level_sums_t* out);

/* Monotonic clock (CLOCK_MONOTONIC) in nanoseconds and milliseconds. */
uint64_t msi_core_monotonic_ns(void);
uint64_t msi_core_monotonic_ms(void);

#ifdef __cplusplus
}
#endif

#endif /* MSI_CORE_H */
