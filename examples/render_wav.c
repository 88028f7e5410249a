/* Renders one recipe line to a WAV file: render_wav RECIPE FILE.WAV */
#include <kivora/kivora.h>
#include <stdio.h>

/* Parses the recipe into a sound, renders it whole in memory, then writes it out; exits 2 on
   misuse, 1 on failure. */
int main(int argc, char **argv) {
  kivora_sound *sound = NULL;
  void *wav = NULL;
  size_t size = 0;
  char error[512];
  FILE *file;
  if (argc != 3) return fprintf(stderr, "usage: render_wav RECIPE FILE.WAV\n"), 2;
  if (kivora_sound_parse(argv[1], &sound, error, sizeof error) != KIVORA_OK) return fprintf(stderr, "%s\n", error), 1;
  if (kivora_render_wav(sound, NULL, &wav, &size) != KIVORA_OK) return kivora_sound_free(sound), 1;
  file = fopen(argv[2], "wb");
  /* fclose flushes what stdio still buffers, so a full disk may show up only in its result. */
  if (file == NULL || fwrite(wav, 1, size, file) != size || fclose(file) != 0) return perror(argv[2]), 1;
  kivora_free(wav);
  kivora_sound_free(sound);
  return 0;
}
