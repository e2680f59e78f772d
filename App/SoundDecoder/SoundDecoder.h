#pragma once

/* The purr's decoder, a plugin the program loads the first time it plays a sound, so that a run
 * without sound maps none of FFmpeg's libraries. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Receives the decoded samples once, when the whole file has decoded. */
typedef void (*tessiv_sound_sink)(void *context, const float *samples, size_t count);

/* Decodes the file at PATH in full: its first channel as 32-bit float samples at the file's own
 * rate, handed to SINK, and the rate written to RATE. Returns 1 on success; 0 when the file does
 * not open, holds no audio stream that decodes, is empty or is longer than a 32-bit frame count,
 * and then SINK is not called. */
int tessiv_sound_decode(const char *path, tessiv_sound_sink sink, void *context, double *rate);

#define TESSIV_SOUND_DECODE "tessiv_sound_decode"

#ifdef __cplusplus
}
#endif
