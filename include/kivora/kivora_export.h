/*
 * libkivora-export: what kivora.h leaves to kivora-render, for a game that
 * wants it: a sound's export options (--format RATE,BITS,CHANNELS, --gain,
 * --norm, every container the installed libsndfile writes) and float
 * samples at any rate. It links libsoxr and libsndfile, which libkivora
 * itself never needs. Conventions as in kivora.h: 0 or a negative
 * KIVORA_E_* code, buffers freed with kivora_free(), any thread at once.
 */
#ifndef KIVORA_KIVORA_EXPORT_H
#define KIVORA_KIVORA_EXPORT_H

#include "kivora/kivora.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The bytes `kivora-render RECIPE -o -` writes with that template, export
   options included: the same as kivora_render_wav for a sound without them.
   KIVORA_E_RECIPE (with kivora-render's message) for a container the
   installed libsndfile does not write or that cannot hold the template's
   format; KIVORA_E_RENDER when the resampler or the encoder fails. */
KIVORA_API int kivora_export_file(const kivora_sound *sound, const kivora_format *format, void **bytes, size_t *size,
                                  char *error, size_t error_size);

/* The sound as floats at any `rate` (8000..192000): the default template's
   buffer as kivora-render's `--format RATE,32f,CHANNELS` converts it (times
   --gain, resampled by libsoxr, scaled to the --norm peak), each frame copied
   to `channels` (1..8) channels, interleaved; *frames is the count of
   frames. At 11025 it equals kivora_render_float. */
KIVORA_API int kivora_export_float(const kivora_sound *sound, uint32_t rate, uint16_t channels, float **samples,
                                   size_t *frames);

#ifdef __cplusplus
}
#endif

#endif /* KIVORA_KIVORA_EXPORT_H */
