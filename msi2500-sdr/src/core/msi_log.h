// SPDX-License-Identifier: MIT
/* Diagnostic log of the receiver library (internal to the library's targets).
 *
 * A message of level L is written when the handle's debug level (MSI_DEBUG, read at open,
 * default 0) is L or more, as "[msi2500] " + the formatted text + "\n" on standard error, in one
 * write so that lines from different threads do not interleave. Level 1: register-write
 * failures, resets, the USB thread's priority, stream events, restarts, AGC changes, drain
 * time-outs and transfer errors. Level 2: block sequence mismatches.
 */
#ifndef MSI_LOG_H
#define MSI_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define MSI_LOG_PRINTF(fmt_index, arg_index) __attribute__((format(printf, fmt_index, arg_index)))
#else
#define MSI_LOG_PRINTF(fmt_index, arg_index)
#endif

/* Writes the message when debug_level >= level. Any thread; never allocates. */
void msi_log(int debug_level, int level, const char* fmt, ...) MSI_LOG_PRINTF(3, 4);

/* Parses MSI_DEBUG: a decimal level, 0 when unset, negative or not a number, at most 100. */
int msi_log_level_from_env(void);

#ifdef __cplusplus
}
#endif

#endif /* MSI_LOG_H */
