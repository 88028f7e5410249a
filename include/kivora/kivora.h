/*
 * Kivora: one-second retro sound effects, rendered inside a game exactly as
 * the window and kivora-render make them.
 *
 * A sound is a recipe line ("--template Command10 --pitch 140 --seed 7"),
 * parsed once into a kivora_sound. A format is what a wave template gives
 * (the bundled one: 8-bit mono, 11025 samples per second). Rendering a sound
 * in a format gives the bytes kivora-render writes for it, the buffer the
 * window plays, or float samples for an engine's mixer.
 *
 * Conventions:
 *   - Every function returns KIVORA_OK (0) or a negative KIVORA_E_* code;
 *     kivora_error_string() names a code. Functions that take `error` and
 *     `error_size` also write a one-line message there (kivora-render's own
 *     words), cut to fit and always NUL-terminated; `error` may be NULL.
 *   - Every buffer the library returns is the caller's, freed with
 *     kivora_free(). On failure nothing is returned and outputs are left
 *     as NULL and 0.
 *   - Threads: every function may run on any thread at once; a kivora_sound
 *     is read-only after it is made, so several threads may render one sound
 *     at once. There is no global state.
 *   - Noise: the "Noise" waveform and pitch mode draw from a generator that
 *     each render call makes afresh: from the sound's seed (--seed, or the
 *     seed of kivora_sound_random/mutate/set_seed), else from the fixed state
 *     a fresh kivora-render starts from. One sound therefore always renders
 *     to the same bytes, as `kivora-render RECIPE -o -` does; give each
 *     variation its own seed to hear different noise.
 */
#ifndef KIVORA_KIVORA_H
#define KIVORA_KIVORA_H

#include <stddef.h>
#include <stdint.h>

#define KIVORA_VERSION_MAJOR 1
#define KIVORA_VERSION_MINOR 0
#define KIVORA_VERSION_PATCH 2

#if defined(_WIN32) && defined(KIVORA_SHARED)
#  if defined(KIVORA_BUILDING)
#    define KIVORA_API __declspec(dllexport)
#  else
#    define KIVORA_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(KIVORA_BUILDING)
#  define KIVORA_API __attribute__((visibility("default")))
#else
#  define KIVORA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  KIVORA_OK = 0,
  KIVORA_E_ARGUMENT = -1,    /* a NULL pointer or a value out of range */
  KIVORA_E_RECIPE = -2,      /* a recipe line kivora-render refuses */
  KIVORA_E_TEMPLATE = -3,    /* template bytes that give no sound */
  KIVORA_E_FORMAT = -4,      /* a format no sound device here plays */
  KIVORA_E_RENDER = -5,      /* an arithmetic fault in the render */
  KIVORA_E_MEMORY = -6,      /* out of memory */
  KIVORA_E_UNSUPPORTED = -7  /* export options (--format, --gain, --norm,
                                a container other than WAV) or a float rate
                                other than the template's: they need the
                                resampler and encoders, which
                                libkivora-export (kivora_export.h) adds */
};

/* "1.0.2": the library's version, equal to the KIVORA_VERSION_* macros it
   was built with. */
KIVORA_API const char *kivora_version(void);

/* What a code means, in a few words ("bad recipe"). Never NULL. */
KIVORA_API const char *kivora_error_string(int code);

/* Frees a buffer the library returned; NULL is ignored. */
KIVORA_API void kivora_free(void *p);

/* ---- Sounds ---------------------------------------------------------- */

/* A parsed recipe: the sound's settings, its noise seed and its export
   options. Opaque; read-only once made. */
typedef struct kivora_sound kivora_sound;

/* Parses a recipe line exactly as kivora-render and the window's paste do:
   names in any case and width, --template, --seed, --format, --container,
   --gain, --norm; quotes and backslashes as a POSIX shell takes them, no
   shell expansion. Options of a run (-o, --random...) are refused. A
   line of a recipes file, "coin.wav: --template Command2", is taken with
   its name dropped, as the paste drops it. Returns KIVORA_OK and *sound, or KIVORA_E_RECIPE with kivora-render's
   message in `error`. */
KIVORA_API int kivora_sound_parse(const char *recipe, kivora_sound **sound, char *error, size_t error_size);

/* The line `kivora-render RECIPE --describe` prints for the sound: the
   options that give it from the default settings, then its seed and export
   options. NULL when `sound` is NULL or memory runs out. */
KIVORA_API char *kivora_sound_recipe(const kivora_sound *sound);

/* The sound `kivora-render --random --seed SEED` makes (the first file of a
   --random --count batch from SEED): settings drawn from SEED, and SEED as
   its noise seed. */
KIVORA_API int kivora_sound_random(uint64_t seed, kivora_sound **sound);

/* The sound `kivora-render BASE --mutate --seed SEED` makes: one to three of
   base's settings moved a small step, SEED as its noise seed, base's export
   options kept. A step that would sound as the base (at the bundled
   template's length) is drawn again from SEED's own attempts, so the sound
   always differs from its base and is the same for SEED everywhere. */
KIVORA_API int kivora_sound_mutate(const kivora_sound *base, uint64_t seed, kivora_sound **sound);

/* The COUNT sounds of `kivora-render BASE --mutate --seed SEED --count COUNT`,
   into sounds[0..count-1] (each freed with kivora_sound_free): mutations of
   base by SEED, SEED + 1, ... (wrapping past 2^64 - 1), each sounding unlike
   the base and unlike every earlier one, a step that would not being drawn
   again from its seed's own attempts. The first is kivora_sound_mutate(base,
   SEED). A pool of "a slightly different coin every time". On failure no
   sound is made and every sounds[k] is NULL. */
KIVORA_API int kivora_sound_variations(const kivora_sound *base, uint64_t seed, size_t count, kivora_sound **sounds);

/* A copy of `sound` whose noise draws from `seed`, as if the recipe held
   --seed SEED. */
KIVORA_API int kivora_sound_with_seed(const kivora_sound *sound, uint64_t seed, kivora_sound **copy);

/* Frees a sound; NULL is ignored. */
KIVORA_API void kivora_sound_free(kivora_sound *sound);

/* ---- Formats --------------------------------------------------------- */

/* What a wave template gives a sound: its format record, unchanged, and its
   data length. A sound has min(sample_rate, data_length) samples, and its
   buffer sample_rate bytes, whatever the frame size (one second when the
   template is 8-bit mono). */
typedef struct kivora_format {
  uint16_t format_tag;         /* 1: PCM */
  uint16_t channels;           /* 1 or 2 */
  uint32_t sample_rate;        /* 100..200000; also the buffer length B */
  uint32_t avg_bytes_per_sec;  /* as the template holds it */
  uint16_t block_align;        /* channels * bits_per_sample / 8 */
  uint16_t bits_per_sample;    /* 8 (unsigned) or 16 (signed) */
  int32_t data_length;         /* D: the template's data chunk size */
} kivora_format;

/* The bundled wav.wav's: PCM, 1 channel, 11025 samples per second, 8 bits,
   D = 11025. */
KIVORA_API kivora_format kivora_format_default(void);

/* Reads a wave template's header from memory with the window's reader and
   refusals: KIVORA_E_TEMPLATE for a header that ends early, is not RIFF/WAVE,
   has no "data" chunk or gives fewer than 2 samples, KIVORA_E_FORMAT for a
   format no sound device here plays; the message names the template
   'wav.wav'. Only the header is read; the samples are never used. */
KIVORA_API int kivora_format_from_template(const void *bytes, size_t size, kivora_format *format, char *error,
                                           size_t error_size);

/* ---- Rendering ------------------------------------------------------- */
/* `format` NULL means kivora_format_default(). A format not from
   kivora_format_from_template is checked as the reader checks one. */

/* The bytes `kivora-render RECIPE -o -` writes with that template: a WAV
   file of the template's format holding the sound buffer, as the window's
   SAVE writes it. A sound with export options gives KIVORA_E_UNSUPPORTED:
   kivora_export_file (kivora_export.h) writes those. */
KIVORA_API int kivora_render_wav(const kivora_sound *sound, const kivora_format *format, void **wav, size_t *size);

/* The sound buffer the window plays: sample_rate bytes in the template's
   format, the samples first and the format's silence after them. */
KIVORA_API int kivora_render_samples(const kivora_sound *sound, const kivora_format *format, void **bytes,
                                     size_t *size);

/* The sound as floats for an engine's mixer: the default template's buffer
   (one second) as kivora-render's `--format 11025,32f,CHANNELS` converts
   it, (x - 128) / 128 for each 8-bit sample, times the sound's --gain, then
   scaled to its --norm peak; within [-1, 1] unless --gain lifts it past.
   Each frame is copied to `channels` (1..8) channels, interleaved;
   *frames is the count of frames. `rate` must be the default template's
   11025 (KIVORA_E_UNSUPPORTED otherwise); the sound's --format and
   --container do not apply. */
KIVORA_API int kivora_render_float(const kivora_sound *sound, uint32_t rate, uint16_t channels, float **samples,
                                   size_t *frames);

#ifdef __cplusplus
}
#endif

#endif /* KIVORA_KIVORA_H */
