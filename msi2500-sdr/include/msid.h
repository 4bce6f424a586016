/* SPDX-License-Identifier: MIT */
/*
 * msid: the receiver library's signal-processing kernels.
 *
 *   spectrum engine   msid_spectrum_*   complex frames -> power spectra in dB
 *   signal detector   msid_detect       one dB spectrum -> detected transmissions
 *   demodulator       msid_demod_*      complex baseband -> 48 kHz mono audio (+ FM multiplex)
 *   Mode S detector   msid_modes_*      6 MS/s magnitudes -> extended squitter messages
 *   RDS decoder       msid_rds_*        240 kHz FM multiplex -> PI, PS, RadioText, PTY, TP
 *
 * Rules shared by every kernel:
 *   - Handles are opaque, made by _new and released by _free (_free(NULL) does nothing).
 *     Setters and getters do nothing (getters return 0 / 0.0 / NULL unless stated) on a null
 *     handle.
 *   - Work buffers belong to the handle: they grow by doubling from 1024 values and never shrink,
 *     so a stream of blocks no larger than the largest seen so far never allocates.
 *   - No handle is thread-safe: one thread uses a handle at a time (the caller serialises).
 *     Distinct handles share nothing mutable and may run on different threads at once; the
 *     shared tables (FFT planner, Mode S parity tables) are set up once, race-free.
 *   - Every call runs on the caller's thread; no kernel starts a thread, locks in steady state or
 *     logs.
 *   - Complex input is interleaved 32-bit float pairs, I first, full scale 1.0.
 *   - Levels are dB relative to a full-scale complex tone (0 dBFS); every dB conversion floors the
 *     power at 1e-14 (-140 dB). A channel power of -120 dB means nothing was measured.
 *   - Rates, offsets, bandwidths and bin widths are 64-bit floats in Hz.
 *   - The caller owns every buffer it passes.
 */
#ifndef MSID_H
#define MSID_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ============================================================================================ */
/* Spectrum engine                                                                              */
/* ============================================================================================ */

/*
 * N-point power spectra of complex frames with a periodic Hann window
 * w(i) = 0.5 - 0.5 cos(2 pi i / N).
 *
 * Output is in display order: out[i] holds DFT bin (i + N/2) mod N, so out[0] is -rate/2,
 * out[N/2] is 0 Hz and out[N-1] is the highest frequency; bin width = rate / N. A full-scale
 * complex tone centred on a bin reads 0 dB.
 *
 * All buffers (including the scratch of msid_spectrum_average) and both DFT plans are made at
 * creation; no call allocates afterwards.
 */
typedef struct msid_spectrum msid_spectrum_t;

/* New handle for n points. NULL when n is below 64, above 65,536 or not a power of two, or when
   memory or a DFT plan cannot be made. Initially: averaging 0.5, DC removal off, first frame
   pending, dB average all -120. */
msid_spectrum_t* msid_spectrum_new(unsigned n);

/* Destroys the DFT plans and frees every buffer and the handle. NULL is ignored. */
void msid_spectrum_free(msid_spectrum_t* s);

/* Fills the dB average with -120 and makes the next msid_spectrum_process frame replace it
   (unsmoothed). Call on a retune or a change of capture width. */
void msid_spectrum_reset(msid_spectrum_t* s);

/* N, the number of complex points and of output bins (0 for NULL). */
int msid_spectrum_size(const msid_spectrum_t* s);

/* Non-zero: msid_spectrum_process subtracts each frame's mean I and Q before windowing.
   Default 0. Takes effect at the next frame. */
void msid_spectrum_set_dc_removal(msid_spectrum_t* s, int enabled);

/* Exponential smoothing factor a of msid_spectrum_process, clamped to 0..0.99 (default 0.5):
   average = average * a + new * (1 - a), in dB. */
void msid_spectrum_set_averaging(msid_spectrum_t* s, float a);

/* One frame of N interleaved pairs -> N smoothed dB values (display order) in out.
   The first frame after creation or reset is written unsmoothed. A bin whose new value is not
   finite (NaN or infinite input) keeps its previous average. Nothing happens when an argument
   is NULL. */
void msid_spectrum_process(msid_spectrum_t* s, const float* iq, float* out);

/* Mean power of `frames` consecutive frames (frames x N interleaved pairs), DC always removed,
   no smoothing: N dB values in display order. The dB average and the first-frame state of
   msid_spectrum_process are untouched. The last frame's transform is kept for
   msid_spectrum_envelope_cv.
   Returns 1 when out was written; 0 (out untouched) when an argument is NULL or frames is 0.
   Never allocates. */
int msid_spectrum_average(msid_spectrum_t* s, const float* iq, unsigned frames, float* out);

/* Coefficient of variation (standard deviation / mean) of the envelope of the last transformed
   frame restricted to display bins lo..hi (inclusive, widened by a small margin); near 0 for a
   constant-envelope signal (FM), larger for AM. Returns 1.0 when it cannot be measured: no frame
   transformed yet, hi < lo after limiting to 0..N-1, or too few usable samples. */
float msid_spectrum_envelope_cv(msid_spectrum_t* s, int lo_bin, int hi_bin);

/* ============================================================================================ */
/* Signal detector                                                                              */
/* ============================================================================================ */

/* One detected signal. Bins are indices of the input spectrum (display order). */
typedef struct msid_signal {
    int32_t lo_bin;       /* first bin of the extent */
    int32_t hi_bin;       /* last bin of the extent (inclusive) */
    int32_t peak_bin;     /* bin of the peak */
    double centre_bin;    /* power-weighted centre of the extent (fractional bins) */
    double bandwidth_hz;  /* (hi_bin - lo_bin + 1) x bin_hz */
    float peak_db;        /* spectrum value at the peak (unit of the input) */
    float snr_db;         /* peak minus the noise floor at the peak bin */
    float channel_snr_db; /* summed linear power of the extent over summed linear floor, dB */
} msid_signal_t;

/* Detector settings. Zero-initialised fields take the defaults noted. */
typedef struct msid_detect_config {
    double bin_hz;          /* width of one bin (only used for bandwidth_hz) */
    int32_t lo_bin;         /* first bin searched; <= 0 means 0 */
    int32_t hi_bin;         /* search ends before this bin; <= 0 means n, larger is limited to n */
    int32_t dc_guard_bins;  /* bins nearer than this to n/2 never start a signal nor become its
                               peak during refinement; 0 disables the guard */
    float threshold_db;     /* height above the floor a bin needs to count as occupied */
    int32_t floor_segments; /* segments of the floor estimate; <= 0 means 64 (at most n/8) */
    float crowded_extra_db; /* added to the threshold when more than 12 runs qualify; <= 0
                               means 6 */
} msid_detect_config_t;

/*
 * Finds the signals in `spectrum` (n dB values, display order, lowest frequency first).
 * The noise floor (30th percentile per segment, but no higher than a lower percentile found on
 * both sides within five segments, so that a wide signal does not lift it; linear between
 * segment centres) is written to floor_out when it is not NULL. Records (at most max) go to out
 * in increasing frequency.
 * Returns the number of records written: 0 at once when n < 64 or spectrum/config is NULL
 * (floor_out untouched); 0 after writing the floor when the search range is empty, max <= 0 or
 * out is NULL; 0 with nothing written when scratch memory cannot be allocated.
 * Re-entrant: keeps no state; allocates its scratch per call.
 */
int msid_detect(const float* spectrum, int n, const msid_detect_config_t* config, float* floor_out,
                msid_signal_t* out, int max);

/* ============================================================================================ */
/* Demodulator                                                                                  */
/* ============================================================================================ */

/* Demodulation mode: an unsigned 32-bit value. Default / minimum / maximum bandwidth in Hz:
     wide FM        180,000 / 120,000 / 220,000 (broadcast, with multiplex output)
     narrow FM       12,500 /   5,000 /  25,000 (voice)
     AM              10,000 /   3,000 /  20,000
     upper sideband   2,800 /   1,500 /   4,000
     lower sideband   2,800 /   1,500 /   4,000 */
typedef uint32_t msid_mode_t;
enum {
    MSID_MODE_WFM = 0,
    MSID_MODE_NFM = 1,
    MSID_MODE_AM = 2,
    MSID_MODE_USB = 3,
    MSID_MODE_LSB = 4,
    MSID_MODE_COUNT = 5
};

/*
 * Complex baseband at the capture rate -> 48 kHz mono audio.
 * Chain: input DC removal -> channel oscillator (moves the wanted channel to 0 Hz) -> decimate
 * by k = rate / 480 kHz -> decimate by 2 to 240 kHz -> per mode (wide FM: discriminator at
 * 240 kHz, multiplex, 15 kHz low-pass to 48 kHz, de-emphasis; the others: decimate by 5 to
 * 48 kHz, then discriminator / envelope / sideband shift). The sidebands pass a further 129-tap
 * low-pass at 48 kHz, which keeps the opposite sideband more than 30 dB down from about 1 kHz
 * outside the passband; their channel power is measured after it.
 * Block lengths need not be multiples of the decimation factors: remainders wait in the filter
 * histories, so one block or many small blocks give the same audio.
 */
typedef struct msid_demod msid_demod_t;

/* New handle for an input rate of k x 480,000 Hz (whole k >= 1, within 1 Hz), e.g. 2.4, 5.76,
   7.68 or 12 MS/s. NULL for any other rate or when memory runs out. Starts in wide FM with
   180 kHz, volume 0.7, squelch -150 dB (open), 50 us de-emphasis, DC removal on, offset 0. */
msid_demod_t* msid_demod_new(double input_rate_hz);

/* Frees the handle and everything it owns. NULL is ignored. */
void msid_demod_free(msid_demod_t* d);

/* For a discontinuity of the input (retune, new stream): clears the filter histories, the
   channel-oscillator phase, the discriminator, de-emphasis, AM and high-pass states. Keeps the
   settings, DC estimate, AGC gain, sideband-oscillator phases, channel power and squelch
   verdict. */
void msid_demod_reset(msid_demod_t* d);

/* Offset of the wanted channel from the tuned centre (Hz, may be negative). The oscillator's
   phase is kept, so changing the offset does not click. */
void msid_demod_set_offset(msid_demod_t* d, double offset_hz);

/* Mode and bandwidth (Hz). Ignored when mode >= MSID_MODE_COUNT. A bandwidth <= 0 takes the
   mode's default; otherwise it is clamped to the mode's minimum..maximum. Filters are redesigned
   in place; their histories stay. */
void msid_demod_set_mode(msid_demod_t* d, msid_mode_t mode, double bandwidth_hz);

/* Current mode (0 for NULL). */
msid_mode_t msid_demod_mode(const msid_demod_t* d);

/* Bandwidth in effect after clamping, Hz (0 for NULL). */
double msid_demod_bandwidth(const msid_demod_t* d);

/* Linear output gain applied before the final clamp to -1..+1. Default 0.7. */
void msid_demod_set_volume(msid_demod_t* d, float gain);

/* Squelch threshold in dB, compared with each block's channel power; closed blocks give zeros.
   Default -150 (always open). */
void msid_demod_set_squelch(msid_demod_t* d, float threshold_db);

/* Wide-FM de-emphasis time constant in seconds (50e-6 or 75e-6). Ignored unless > 0. */
void msid_demod_set_deemphasis(msid_demod_t* d, double tau_s);

/* Non-zero enables the input DC removal (default on). */
void msid_demod_set_dc_removal(msid_demod_t* d, int enabled);

/* Channel power of the last block in dB (dBFS of the filtered channel); -120 for NULL or
   before any block was measured. */
float msid_demod_channel_power(const msid_demod_t* d);

/* 1 when the last measured block passed the squelch (a NaN power closes it), else 0. */
int msid_demod_squelch_open(const msid_demod_t* d);

/* The FM multiplex of the last block (wide FM only): 240,000 samples/s, 1.0 = 120 kHz
   deviation. *count (when count is not NULL) receives the number of samples (0 outside wide FM
   or for NULL). The pointer stays valid until the next msid_demod_process or msid_demod_free. */
const float* msid_demod_mpx(const msid_demod_t* d, size_t* count);

/* Demodulates `pairs` interleaved I/Q pairs and writes at most `capacity` 48 kHz audio samples
   (-1..+1) to out. Returns the number written. Returns 0 with nothing changed when d or iq is
   NULL or pairs is 0; returns 0 when the block yields no 48 kHz sample or a work buffer cannot
   grow (the handle stays usable). Audio beyond `capacity` is dropped; with out NULL the block
   is still demodulated (channel power, squelch, multiplex) and 0 is returned. Non-finite input
   samples are processed as 0 and make the block's channel power NaN, which closes the squelch
   for that block only. */
size_t msid_demod_process(msid_demod_t* d, const float* iq, size_t pairs, float* out,
                          size_t capacity);

/* Writes a Blackman-windowed-sinc low-pass of `count` taps with cutoff cutoff_hz at rate_hz into
   taps, normalised to unit gain at 0 Hz. Does nothing when taps is NULL or count < 3. */
void msid_lowpass(float* taps, int count, double cutoff_hz, double rate_hz);

/* ============================================================================================ */
/* Mode S detector                                                                              */
/* ============================================================================================ */

/*
 * Extended squitters (downlink format 17 or 18, 112 bits) from signal magnitudes at exactly
 * 6,000,000 samples/s. Preambles are found by pulse/quiet window tests, bits sliced by pulse
 * position, parity checked with the Mode S CRC-24 (generator 0xFFF409) and one wrong bit
 * (never in the first five, the format field) repaired. Each good message is delivered once,
 * even when it lies across two calls.
 */
typedef struct msid_modes msid_modes_t;

/* Called once per good message, synchronously on the caller's thread. `msg` holds the 14
   message bytes and is valid only during the call (copy it to keep it). `level` is the mean
   linear magnitude of the preamble's four pulses (unit of the input, not dB). */
typedef void (*msid_modes_callback_t)(const uint8_t* msg, void* user, float level);

/* New detector; callback may be NULL (messages are then only counted). NULL when memory runs
   out. */
msid_modes_t* msid_modes_new(msid_modes_callback_t callback, void* user);

/* Frees the buffer and the handle. NULL is ignored. */
void msid_modes_free(msid_modes_t* m);

/* Counters since creation (never reset): preambles that passed the preamble tests, and messages
   delivered. Each non-NULL pointer receives its value; a NULL handle gives 0 for both. */
void msid_modes_stats(const msid_modes_t* m, uint64_t* preambles, uint64_t* good);

/* Appends the magnitude sqrt(I^2 + Q^2) of `pairs` interleaved I/Q pairs and scans.
   NULL handle or data does nothing. When the buffer cannot grow the block is dropped. */
void msid_modes_process_iq(msid_modes_t* m, const float* iq, size_t pairs);

/* Appends `count` magnitudes and scans. Same rules as msid_modes_process_iq. */
void msid_modes_process_mag(msid_modes_t* m, const float* mag, size_t count);

/* 24-bit parity syndrome of the first n bytes (n >= 3; 7 or 14 for Mode S): 0 when the last
   three bytes are the right parity of the rest. NULL or n < 3 gives 0xFFFFFFFF, never 0. */
uint32_t msid_modes_crc(const uint8_t* msg, int n);

/* Checks a 14-byte message; 1 when its parity is right or exactly one bit (of bits 5..111) was
   repaired in place, 0 otherwise (msg unchanged; also for NULL). */
int msid_modes_check_extended(uint8_t* msg);

/* ============================================================================================ */
/* RDS decoder                                                                                  */
/* ============================================================================================ */

/* Snapshot of the decoded station information. */
typedef struct msid_rds_info {
    int32_t pi_valid;      /* 1 once a PI was confirmed (seen in two consecutive groups) */
    int32_t pi;            /* the confirmed PI (16-bit, zero-extended) */
    int32_t ps_valid;      /* 1 once a programme service name was assembled */
    char ps[20];           /* PS name, UTF-8, NUL-terminated, trimmed */
    int32_t rt_valid;      /* 1 once a RadioText was assembled */
    char rt[132];          /* RadioText, UTF-8, NUL-terminated, trimmed, inner space runs
                              collapsed */
    int32_t pty;           /* programme type 0..31 of the last decoded group; -1 before any */
    int32_t tp;            /* traffic-programme flag of the last decoded group (0 or 1) */
    uint32_t groups;       /* groups decoded */
    uint32_t block_errors; /* uncorrectable blocks while synchronised */
} msid_rds_info_t;

/*
 * RDS from the wide-FM multiplex at 240,000 samples/s exactly as msid_demod_mpx gives it
 * (1.0 = 120 kHz deviation): 57 kHz subcarrier -> 24 kHz baseband -> 1187.5 bit/s differential
 * biphase bits -> blocks with offset-word synchronisation and correction of up to two adjacent
 * wrong bits -> PI, PS (each segment must arrive twice alike), RadioText (A/B flag, carriage
 * return), PTY and TP.
 */
typedef struct msid_rds msid_rds_t;

/* New decoder in its reset state; NULL when memory runs out. */
msid_rds_t* msid_rds_new(void);

/* Frees the decoder. NULL is ignored. */
void msid_rds_free(msid_rds_t* r);

/* Forgets everything: timing, synchronisation, text assembly and the snapshot (pty -1). Call on
   a retune. NULL is ignored. */
void msid_rds_reset(msid_rds_t* r);

/* Consumes `count` multiplex samples and updates the snapshot (non-finite samples count as 0).
   Does nothing when an argument is NULL or zero, or when a buffer cannot grow (those samples are
   dropped). */
void msid_rds_process(msid_rds_t* r, const float* mpx, size_t count);

/* Copies the snapshot to out; a NULL handle writes zeros with pty -1; a NULL out is ignored. */
void msid_rds_info(const msid_rds_t* r, msid_rds_info_t* out);

/* English name of programme type 0..31 (static text, e.g. 0 "None", 1 "News"); NULL above 31. */
const char* msid_rds_pty_name(unsigned pty);

/* The 10-bit RDS check word (without offset word) of 16 data bits. */
int msid_rds_checkword(int data);

#ifdef __cplusplus
}
#endif

#endif /* MSID_H */
