/* Renders recipe lines through the C API, for the installed-prefix test:
 *   render_lines [-t TEMPLATE] lines OUTDIR < "NAME: RECIPE" lines
 *   render_lines [-t TEMPLATE] random SEED COUNT OUTDIR
 *   render_lines [-t TEMPLATE] mutate SEED COUNT OUTDIR BASE-RECIPE
 * Each sound goes to OUTDIR/NAME (random-SEED-K.wav, mutate-SEED-K.wav for
 * the draws, as kivora-render names a batch's files), and its recipe to
 * standard output as "NAME: RECIPE". Exit 1 at the first failure. Built
 * with KIVORA_EXPORT, it writes through libkivora-export, export options
 * and all. */
#include <kivora/kivora.h>
#ifdef KIVORA_EXPORT
#include <kivora/kivora_export.h>
#endif

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The output format shared by all sounds of a run. main sets it to the default, read_template may
   replace it, and write_sound reads it, so it must be settled before the first sound is written. */
static kivora_format format;

/* Returns 1 so that callers can report and leave in one statement. The message is read at its
   first character and must not be null; callers with nothing to add pass "". */
static int fail(const char *what, int code, const char *message) {
  fprintf(stderr, "render_lines: %s: %s%s%s\n", what, kivora_error_string(code), message[0] ? ": " : "", message);
  return 1;
}

/* Encodes one sound, writes it under dir and then prints its recipe, so a printed line means that
   the file was written. The sound stays the caller's to free. */
static int write_sound(const char *dir, const char *name, const kivora_sound *sound) {
  void *wav = NULL;
  size_t size = 0;
  char path[4096];
  FILE *file;
  char *recipe;
#ifdef KIVORA_EXPORT
  char message[512];
  int code = kivora_export_file(sound, &format, &wav, &size, message, sizeof message);
  if (code != KIVORA_OK) return fail(name, code, message);
#else
  int code = kivora_render_wav(sound, &format, &wav, &size);
  if (code != KIVORA_OK) return fail(name, code, "");
#endif
  snprintf(path, sizeof path, "%s/%s", dir, name);
  file = fopen(path, "wb");
  /* fclose is checked too: it flushes what fwrite left in the buffer, so a full disk may show up
     only there. */
  if (file == NULL || fwrite(wav, 1, size, file) != size || fclose(file) != 0) {
    kivora_free(wav);
    return fail(path, 0, "cannot write");
  }
  kivora_free(wav);
  recipe = kivora_sound_recipe(sound);
  if (recipe == NULL) return fail(name, KIVORA_E_MEMORY, "");
  printf("%s: %s\n", name, recipe);
  kivora_free(recipe);
  return 0;
}

static int read_template(const char *path) {
  /* Static, to keep a megabyte off the stack. */
  static unsigned char bytes[1 << 20];
  char message[512];
  size_t size;
  int code;
  FILE *file = fopen(path, "rb");
  if (file == NULL) return fail(path, 0, "cannot open");
  size = fread(bytes, 1, sizeof bytes, file);
  fclose(file);
  code = kivora_format_from_template(bytes, size, &format, message, sizeof message);
  return code == KIVORA_OK ? 0 : fail(path, code, message);
}

int main(int argc, char **argv) {
  char line[8192];
  char message[512];
  /* Index of the mode word: 1, or 3 after -t TEMPLATE. Thus argc - at counts the mode and its
     arguments, 2 for "lines OUTDIR". */
  int at = 1;
  format = kivora_format_default();
  if (argc > 2 && strcmp(argv[1], "-t") == 0) {
    if (read_template(argv[2]) != 0) return 1;
    at = 3;
  }
  if (argc - at == 2 && strcmp(argv[at], "lines") == 0) {
    while (fgets(line, sizeof line, stdin) != NULL) {
      char *colon = strstr(line, ": ");
      kivora_sound *sound = NULL;
      int code;
      /* Works for a last line without a newline as well, where it overwrites the terminator with
         itself. */
      line[strcspn(line, "\n")] = '\0';
      /* Blank lines and others without ": " are skipped. Only the first ": " splits, so later ones
         stay in the recipe. */
      if (colon == NULL) continue;
      *colon = '\0';
      code = kivora_sound_parse(colon + 2, &sound, message, sizeof message);
      if (code != KIVORA_OK) return fail(line, code, message);
      code = write_sound(argv[at + 1], line, sound);
      /* Freed before the result is looked at, so both outcomes release it. */
      kivora_sound_free(sound);
      if (code != 0) return 1;
    }
    return 0;
  }
  if ((argc - at == 4 && strcmp(argv[at], "random") == 0) || (argc - at == 5 && strcmp(argv[at], "mutate") == 0)) {
    const int random = strcmp(argv[at], "random") == 0;
    const uint64_t seed = strtoull(argv[at + 1], NULL, 10);
    const unsigned long count = strtoul(argv[at + 2], NULL, 10);
    /* Stays null for random, which draws from the seed alone. */
    kivora_sound *base = NULL;
    unsigned long k;
    if (!random) {
      const int code = kivora_sound_parse(argv[at + 4], &base, message, sizeof message);
      if (code != KIVORA_OK) return fail(argv[at + 4], code, message);
    }
    /* Names count from 1 but seeds from SEED: random 7 3 draws seeds 7, 8 and 9 into
       random-7-1.wav to random-7-3.wav. A COUNT of 0 writes nothing and succeeds. */
    for (k = 1; k <= count; ++k) {
      kivora_sound *sound = NULL;
      char name[128];
      const int code = random ? kivora_sound_random(seed + (k - 1), &sound)
                              : kivora_sound_mutate(base, seed + (k - 1), &sound);
      if (code != KIVORA_OK) return fail(argv[at], code, "");
      snprintf(name, sizeof name, "%s-%" PRIu64 "-%lu.wav", argv[at], seed, k);
      if (write_sound(argv[at + 3], name, sound) != 0) return 1;
      kivora_sound_free(sound);
    }
    kivora_sound_free(base);
    return 0;
  }
  /* Reached when the mode or its argument count fits no form; exit status 2 tells this from a
     failed render. */
  fprintf(stderr, "usage: render_lines [-t TEMPLATE] lines OUTDIR | random SEED COUNT OUTDIR | mutate SEED COUNT OUTDIR BASE\n");
  return 2;
}
