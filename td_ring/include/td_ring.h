// SPDX-License-Identifier: MIT
/* td_ring: lock-free single-producer, single-consumer ring of 32-bit floats.
 *
 * Carries the I/Q stream (interleaved I then Q, scaled from signed 16-bit by 2^-15) from the USB
 * thread or the file feeder to the DSP consumer, and 48 kHz mono audio to the audio output.
 *
 * Capacity is a power of two (at least 1). The write and read indices are free-running 64-bit
 * counts of floats since creation or the last reset; a position in the buffer is index & mask,
 * so no wrap handling is needed. Invariant: 0 <= write - read <= capacity.
 *
 * Threads: exactly one producer thread (td_ring_write, td_ring_write_i16, td_ring_rx_callback)
 * and one consumer thread (td_ring_read, td_ring_available) at a time; no locks. The producer
 * publishes its index with a release store after copying and loads the consumer's with acquire
 * (and the other way round), so a float is never seen before it is stored nor overwritten before
 * it is copied out. td_ring_dropped may be read from any thread. td_ring_reset and
 * td_ring_destroy are only safe while neither side runs.
 *
 * Overflow never blocks: a write stores what fits, discards the tail of its input (nothing in the
 * ring is overwritten), adds the discarded count to the dropped counter and returns the count
 * stored. No call allocates, locks or makes a system call after td_ring_create.
 */
#ifndef TD_RING_H
#define TD_RING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct td_ring td_ring_t;

/* Makes a ring holding at least `capacity` floats: the capacity is the smallest power of two not
   below the request (0 and 1 give 1; 96,000 gives 131,072; a power of two gives itself). The
   buffer is zero-filled. Returns NULL when memory runs out (nothing leaks) or the request exceeds
   2^60. Release with td_ring_destroy(). */
td_ring_t* td_ring_create(size_t capacity);

/* Frees the buffer and the record. NULL is ignored. Only after producer and consumer stopped. */
void td_ring_destroy(td_ring_t* ring);

/* Sets the write index, the read index and the dropped count to 0 (the buffer keeps its stale
   contents, unreachable until written again). Only while neither side runs. NULL is ignored. */
void td_ring_reset(td_ring_t* ring);

/* Capacity in floats (a power of two); 0 for NULL. Any thread. */
uint64_t td_ring_capacity(const td_ring_t* ring);

/* Floats waiting to be read (write index - read index); 0 for NULL. Consumer side: between two
   calls of the consumer it can only grow. */
uint64_t td_ring_available(const td_ring_t* ring);

/* Total floats discarded by writes that found the ring full since creation or reset; 0 for NULL.
   Any thread. */
uint64_t td_ring_dropped(const td_ring_t* ring);

/* Producer: appends up to n floats from src. When fewer than n are free, the first `free` floats
   are stored and the rest counted as dropped. Returns the count stored (0 for NULL ring). */
size_t td_ring_write(td_ring_t* ring, const float* src, size_t n);

/* Producer: as td_ring_write, converting each signed 16-bit value v to v / 32768 (so -32768 is
   -1.0 and 32767 is 0.999969...). Returns the count stored. */
size_t td_ring_write_i16(td_ring_t* ring, const int16_t* src, size_t n);

/* Consumer: copies up to n floats, oldest first, into dst. Returns the count read (0 when empty,
   leaving dst untouched; 0 for NULL ring). */
size_t td_ring_read(td_ring_t* ring, float* dst, size_t n);

/* Receive callback for the receiver library (same signature as msi_rx_callback_t): stores the
   2 x pairs interleaved I/Q values of iq into the ring given as `user`, as td_ring_write_i16.
   Runs on the producer thread (the USB thread). A NULL user is ignored. */
void td_ring_rx_callback(const int16_t* iq, size_t pairs, void* user);

#ifdef __cplusplus
}
#endif

#endif /* TD_RING_H */
