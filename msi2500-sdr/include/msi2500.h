// SPDX-License-Identifier: MIT
/* msi2500: driver for USB receivers built on the MSi2500 bridge (vendor 0x1DF7, product 0x2500)
 * with an MSi001 tuner, over libusb-1.0.
 *
 * Units: frequencies in Hz as uint64_t, sample rates in samples per second (S/s) as uint32_t,
 * gains and gain reductions in whole dB, filter widths in Hz, clock correction in ppm and AGC
 * target in dBFS as double. Sample values are signed 16-bit with full scale 32768.
 *
 * Results: int codes, MSI_OK (0) or one of the negative MSI_ERR_* codes below; msi_strerror()
 * turns any code into a constant text. The library owns nothing of the caller's: the caller owns
 * every buffer it passes. Diagnostics go to standard error prefixed "[msi2500] " when the
 * environment variable MSI_DEBUG (read at open) asks for that level.
 *
 * Threads: calls on one handle are serialised by its device mutex, except the atomic reads noted
 * below. msi_close() must not race with other calls on the same handle. The receive and event
 * callbacks run on the handle's USB thread; never call msi_stop_rx() or msi_close() from them.
 */
#ifndef MSI2500_H
#define MSI2500_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ---------------------------------------------------------------------------*/

enum {
    MSI_OK = 0,                /* success */
    MSI_ERR_USB = -1,          /* a USB operation failed (or libusb could not start) */
    MSI_ERR_NOT_FOUND = -2,    /* no receiver at that index or path */
    MSI_ERR_RANGE = -3,        /* an argument is out of range or a required pointer is NULL */
    MSI_ERR_STREAMING = -4,    /* not allowed while streaming (or already streaming) */
    MSI_ERR_NO_MEM = -5,       /* an allocation failed */
    MSI_ERR_THREAD = -6,       /* the USB or monitor thread could not be started */
    MSI_ERR_DISCONNECTED = -7, /* the receiver vanished; close the handle and open a new one */
    MSI_ERR_ACCESS = -8,       /* access denied, or the receiver is in use by another program */
    MSI_ERR_UNSUPPORTED = -9   /* not supported by this hardware (e.g. a frequency in the gap) */
};

/* Constant text for a result code ("success", "USB operation failed", ...); "unknown error" for
   any code not listed above. Never NULL; any thread. */
const char* msi_strerror(int code);

/* The library's version text, "1.0.0". */
const char* msi_version(void);

/* ---- Types ----------------------------------------------------------------------------------*/

/* One listed receiver. path is its USB location: the bus number in decimal, then "-" and the
   first port number, then "." and each further port ("20-1.3"); just the bus number when no port
   chain is known; at most 31 characters, always zero-terminated. The path is the receiver's stable
   name while it stays in the same socket. */
typedef struct msi_device_info {
    char path[32];
    uint8_t bus;
    uint8_t address;
    uint16_t vid; /* always 0x1DF7 */
    uint16_t pid; /* always 0x2500 */
} msi_device_info_t;

/* Stream counters, copied out by msi_get_stats(). All are zeroed by msi_start_rx(). The five
   block counters (samples_lost .. startup_blocks) count since the stream last started or
   restarted. */
typedef struct msi_stats {
    uint64_t samples;        /* I/Q pairs handed to the receive callback */
    uint64_t samples_lost;   /* pairs missing by the blocks' sample counters (forward jumps) */
    uint64_t gap_events;     /* forward jumps of the block counter */
    uint64_t resyncs;        /* backward jumps of the block counter */
    uint64_t stale_blocks;   /* blocks dropped before sync: counter above 1,000,000 */
    uint64_t startup_blocks; /* blocks dropped while synchronising (first + 32-block countdown) */
    uint64_t usb_errors;     /* transfers/packets completed with an error, failed resubmissions */
    uint64_t stalls;         /* watchdog expiries */
    uint64_t restarts;       /* restarts after which data flowed again */
} msi_stats_t;

/* Device states (msi_get_state). */
enum {
    MSI_STATE_IDLE = 0,
    MSI_STATE_STREAMING = 1,
    MSI_STATE_RESTARTING = 2,  /* a stall was seen, recovery under way */
    MSI_STATE_FAILED = 3,      /* the restart limit was reached; the USB thread has ended */
    MSI_STATE_DISCONNECTED = 4 /* the receiver vanished; the handle cannot stream again */
};

/* Event codes passed to msi_event_callback_t. */
enum {
    MSI_EVENT_STALL = 1,
    MSI_EVENT_RECOVERED = 2,
    MSI_EVENT_FAILED = 3,
    MSI_EVENT_DISCONNECTED = 4
};

/* Opaque handle of one open receiver (msi_open / msi_close). */
typedef struct msi_device msi_device_t;

/* Opaque handle of one hot-plug monitor (msi_monitor_start / msi_monitor_stop). */
typedef struct msi_monitor msi_monitor_t;

/* Receives `pairs` signed 16-bit interleaved I/Q pairs (I then Q) on the USB thread: a whole
   number of blocks' pairs, already I/Q-corrected when that is on. The buffer is valid only during
   the call. Must not block (a retune waits for it). */
typedef void (*msi_rx_callback_t)(const int16_t* iq, size_t pairs, void* user);

/* Receives a stream event (MSI_EVENT_*) of `dev` on its USB thread. */
typedef void (*msi_event_callback_t)(msi_device_t* dev, int event, void* user);

/* Receives a hot-plug event: arrived 1 = plugged in, 0 = removed. info is valid only during the
   call. Runs on the monitor thread, and in hot-plug mode also on the thread calling
   msi_monitor_start (once per receiver already attached, before it returns). */
typedef void (*msi_hotplug_callback_t)(int arrived, const msi_device_info_t* info, void* user);

/* ---- Discovery, opening ---------------------------------------------------------------------*/

/* Lists attached receivers into out (may be NULL), writing at most `capacity` records (a
   negative capacity reads as 0). Returns the number found, also when above the capacity, or
   MSI_ERR_USB when libusb cannot start or the list cannot be read. Any thread. */
int msi_list_devices(msi_device_info_t* out, int capacity);

/* msi_list_devices() without an array; a failure reads as 0. */
int msi_device_count(void);

/* Opens the index-th receiver (0-based, libusb enumeration order) into *out with the defaults:
   2,048,000 S/s, automatic format (1), 100 MHz, automatic filter, gain 50 dB, 0 ppm,
   isochronous transfers, watchdog 1000 ms / 5 restarts, AGC off (target -30 dBFS), I/Q
   correction off, settle hold off. Returns MSI_OK, or MSI_ERR_RANGE (out NULL),
   MSI_ERR_NOT_FOUND (no such receiver), MSI_ERR_NO_MEM, MSI_ERR_ACCESS (in use), or another
   mapped USB error. *out is NULL on failure. A receiver that does not answer is reset once and
   then given one more complete open after 1 second. */
int msi_open(msi_device_t** out, int index);

/* As msi_open, choosing the receiver whose msi_device_info_t path equals `path`
   (NULL path: MSI_ERR_RANGE). */
int msi_open_path(msi_device_t** out, const char* path);

/* Copies the opened receiver's record into *out. MSI_ERR_RANGE for a NULL handle or out. */
int msi_get_device_info(msi_device_t* dev, msi_device_info_t* out);

/* Stops streaming, returns the tuner to rest (unless the receiver vanished), releases the
   receiver and frees the handle. NULL is ignored. */
void msi_close(msi_device_t* dev);

/* ---- Streaming ------------------------------------------------------------------------------*/

/* Programs bridge and tuner, submits the transfers and starts the USB thread, which hands every
   completed block's pairs to `cb` (may be NULL: statistics and levels still run) with `user`.
   Zeroes the statistics. Returns MSI_OK; MSI_ERR_RANGE (NULL handle); MSI_ERR_DISCONNECTED;
   MSI_ERR_STREAMING (already streaming); MSI_ERR_THREAD; or the hardware/allocation/USB error.
   A failed start undoes everything it made. */
int msi_start_rx(msi_device_t* dev, msi_rx_callback_t cb, void* user);

/* Stops the USB thread (joins it), frees the transfers and stops the hardware. Returns MSI_OK
   (MSI_ERR_RANGE for NULL); the state afterwards is MSI_STATE_IDLE, or MSI_STATE_DISCONNECTED
   when the receiver vanished. Not from the USB thread. */
int msi_stop_rx(msi_device_t* dev);

/* The device state (MSI_STATE_*); 0 for NULL. Atomic read, any thread. */
int msi_get_state(msi_device_t* dev);

/* Copies the stream counters into *out; nothing for a NULL handle or out. Atomic reads. */
void msi_get_stats(msi_device_t* dev, msi_stats_t* out);

/* Sets the event callback (may be NULL) and its user pointer, under the device mutex. */
void msi_set_event_callback(msi_device_t* dev, msi_event_callback_t cb, void* user);

/* Sets the watchdog time (ms without data before a restart; 0 = off) and the number of
   consecutive restarts without data before the stream is left failed. MSI_ERR_RANGE for a NULL
   handle or a time from 1 to 99 ms. */
int msi_set_watchdog(msi_device_t* dev, uint32_t timeout_ms, uint32_t restart_limit);

/* ---- Settings (MSI_ERR_RANGE also for a NULL handle). "Streaming" means state 1 or 2. --------*/

/* 1,300,000..12,096,000 S/s, reachable by the requested format (or the automatic choice for this
   rate); else MSI_ERR_RANGE. MSI_ERR_STREAMING while streaming. */
int msi_set_sample_rate(msi_device_t* dev, uint32_t rate_sps);

/* Sample format 0 (automatic by rate) or 1..4; MSI_ERR_RANGE above 4 or when the resulting format
   cannot reach the current rate. MSI_ERR_STREAMING while streaming. */
int msi_set_format(msi_device_t* dev, uint32_t format);

/* 100,000..2,000,000,000 Hz else MSI_ERR_RANGE; in the tuner's gap (250 to 420 MHz)
   MSI_ERR_UNSUPPORTED. While streaming the tuner is retuned at once (with the settle hold when
   on, blocking up to the end of the delivery in progress); on failure the old frequency is kept
   and the error returned. */
int msi_set_frequency(msi_device_t* dev, uint64_t freq_hz);

/* Settle hold after retunes: on flag, settle time in microseconds (0 = automatic: 2,500 within a
   band, 3,000 across bands). Above 1,000,000 us: MSI_ERR_RANGE. Turning it off clears a pending
   hold. After each retune the hold drops every block until the blocks that arrived since cover
   all that the transfers in flight and the bridge could still carry from before the retune, and
   the settle time after it (and the sample clock estimate dates them after the settle time):
   however late the USB thread runs, nothing sampled before the tuner settled is delivered. A
   stream started with the hold on therefore keeps a short transfer queue (6 transfers, about
   12 ms), which a hold has to wait out; one started without it keeps the full queue, which a
   hold turned on later waits out in full. */
int msi_set_settle_hold(msi_device_t* dev, int on, uint32_t settle_us);

/* IF filter request in Hz (0 = automatic from the sample rate); negative or above 8,000,000:
   MSI_ERR_RANGE. Programs the tuner while streaming. */
int msi_set_bandwidth(msi_device_t* dev, int32_t bw_hz);

/* Clock correction in ppm; |ppm| above 200 or NaN: MSI_ERR_RANGE. While streaming the tuner is
   reprogrammed; the bridge clock words follow at the next start. */
int msi_set_ppm(msi_device_t* dev, double ppm);

/* Total gain in dB, clamped to 0..102, split into mixer/LNA/IF reductions for the current band.
   Turns the AGC off. Written at once while streaming. */
int msi_set_gain(msi_device_t* dev, int32_t gain_db);

/* Sets the three reductions directly (lna, mixer: non-zero = on; IF reduction 0..59 dB, 60 or
   more: MSI_ERR_RANGE). The AGC flag is not changed. Written at once while streaming. */
int msi_set_gain_reduction(msi_device_t* dev, int lna, int mixer, uint32_t if_reduction_db);

/* AGC on/off with a target RMS level in dBFS (-60..-6; else or NaN: MSI_ERR_RANGE). The USB
   thread steps the gain every 250 ms while on. */
int msi_set_agc(msi_device_t* dev, int on, double target_dbfs);

/* DC and I/Q gain/phase imbalance correction on/off; taken by the next delivery. A learned
   correction is kept for the life of the handle. */
int msi_set_iq_correction(msi_device_t* dev, int on);

/* Transfer mode 0 isochronous, 1 bulk. Above 1: MSI_ERR_RANGE; 1 without the environment
   variable MSI_EXPERIMENTAL_BULK set: MSI_ERR_UNSUPPORTED. MSI_ERR_STREAMING while streaming. */
int msi_set_transfer(msi_device_t* dev, uint32_t mode);

/* ---- Getters (a NULL handle reads as 0) -----------------------------------------------------*/

uint32_t msi_get_sample_rate(msi_device_t* dev);      /* rate set, S/s */
double msi_get_actual_sample_rate(msi_device_t* dev); /* rate the bridge clock reaches, S/s */
uint32_t msi_get_format(msi_device_t* dev);           /* format in effect, 1..4 */
uint64_t msi_get_frequency(msi_device_t* dev);        /* frequency set, Hz */
double msi_get_actual_frequency(msi_device_t* dev);   /* frequency the synthesiser reaches, Hz */
uint32_t msi_get_bandwidth(msi_device_t* dev);        /* IF filter width in effect, Hz */
double msi_get_ppm(msi_device_t* dev);                /* clock correction, ppm */
int msi_get_gain(msi_device_t* dev); /* total gain of the current split, dB (follows AGC) */
int msi_get_agc(msi_device_t* dev);  /* AGC flag, atomic */
int msi_get_iq_correction(msi_device_t* dev); /* I/Q correction flag, atomic */

/* Last measured RMS and peak levels in dBFS (-120 before the first measurement) into the
   optional out pointers. Atomic reads. */
void msi_get_level(msi_device_t* dev, float* rms_dbfs, float* peak_dbfs);

/* A count that grows each time the samples handed to the receive callback may not be one whole,
   contiguous run of the tuning in effect: blocks missing or out of order, a start or restart of
   the stream, or a retune that could not wait for the delivery under way. Each is counted before
   the pairs it concerns reach the receive callback. Never reset; 0 for NULL. Any thread: two
   equal readings mean the pairs delivered in between were undisturbed. */
uint64_t msi_get_disturbances(msi_device_t* dev);

/* Number of retunes and of pairs dropped by settle holds into the optional out pointers. */
void msi_get_retune_stats(msi_device_t* dev, uint64_t* retunes, uint64_t* hold_dropped_pairs);

/* Reference-clock harmonics (and the two bridge spurs at some rates) inside the band streamed,
   for the actual tuned frequency and sample rate, in Hz, written to out while `capacity` lasts.
   Returns the number found (may exceed capacity); MSI_ERR_RANGE for a negative capacity. */
int msi_get_reference_spurs(msi_device_t* dev, double* out, int capacity);

/* ---- Handle-free calls ----------------------------------------------------------------------*/

/* The eight IF filter widths in Hz, ascending, written while `capacity` lasts; returns 8. */
int msi_list_bandwidths(uint32_t* out, int capacity);

/* 1 when the tuner can reach freq_hz (a band covers it), else 0. */
int msi_frequency_supported(uint64_t freq_hz);

/* ---- Hot-plug monitor -----------------------------------------------------------------------*/

/* Starts a monitor thread reporting receivers arriving and leaving to `cb` (with libusb hot-plug
   notification, or by polling every 500 ms when that is unavailable or MSI_NO_HOTPLUG is set;
   the first report lists the receivers already attached). Returns MSI_OK; MSI_ERR_RANGE for a
   NULL out or callback (out untouched); MSI_ERR_NO_MEM; MSI_ERR_USB; MSI_ERR_THREAD. After the
   argument check *out is NULL until success. */
int msi_monitor_start(msi_monitor_t** out, msi_hotplug_callback_t cb, void* user);

/* Stops and joins the monitor thread and frees the handle. NULL is ignored. Not from the
   callback. */
void msi_monitor_stop(msi_monitor_t* mon);

#ifdef __cplusplus
}
#endif

#endif /* MSI2500_H */
