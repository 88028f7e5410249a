"""The Python module against kivora-render: the same bytes, draws and
messages. Run by CTest with KIVORA_LIBRARY, KIVORA_RENDER (the program),
KIVORA_VERSION and PYTHONPATH set; Debian's /usr/bin/python3 only."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import kivora

RENDER = os.environ["KIVORA_RENDER"]


def cli(*args, check=True):
    done = subprocess.run([RENDER, *args], capture_output=True)
    if check and done.returncode != 0:
        raise AssertionError(f"kivora-render {args} failed: {done.stderr.decode()}")
    return done


def template(rate, channels, bits, data_length):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    return (b"RIFF" + struct.pack("<I", 36 + data_length) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
            + b"data" + struct.pack("<I", data_length))


class Bytes(unittest.TestCase):
    def test_templates_and_options_match_the_program(self):
        recipes = ["", "--template 木琴", "--template ＣＯＭＭＡＮＤ２２ --pitch 140", "--waveform water --vcf --seed 7",
                   "--waveform noise --seed 18446744073709551615", "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --big-change --bpo"]
        for line in recipes:
            with self.subTest(recipe=line):
                self.assertEqual(kivora.render_wav(line), cli(*_words(line), "-o", "-").stdout)

    def test_random_draws_match_the_program_and_render_alike(self):
        # One batch of the program's: "random-S-K.wav: RECIPE" lines and their files.
        first, count = 2 ** 64 - 1000, 2500
        with tempfile.TemporaryDirectory() as folder:
            lines = cli("--random", "--count", str(count), "--seed", str(first), "--describe", "-o", folder)
            cli("--random", "--count", str(count), "--seed", str(first), "-o", folder)
            described = lines.stdout.decode().splitlines()
            self.assertEqual(len(described), count)
            for k, entry in enumerate(described):
                name, line = entry.split(": ", 1)
                seed = (first + k) % 2 ** 64
                self.assertEqual(kivora.random(seed), line, seed)
                with open(os.path.join(folder, name), "rb") as file:
                    self.assertEqual(kivora.render_wav(line), file.read(), line)
                # A batch line as it is pasted: the file's name first.
                if k % 100 == 0:
                    self.assertEqual(kivora.render_wav(entry), kivora.render_wav(line), entry)

    def test_variations_are_the_files_of_a_mutate_batch(self):
        base = "--template 電話 --pitch 150"
        described = cli(*_words(base), "--mutate", "--count", "12", "--seed", str(2 ** 64 - 5), "--describe", "-o",
                        tempfile.gettempdir()).stdout.decode().splitlines()
        self.assertEqual(kivora.variations(base, count=12, seed=2 ** 64 - 5),
                         [entry.split(": ", 1)[1] for entry in described])
        self.assertEqual(kivora.variations(base, count=0, seed=1), [])
        # The npm package's defaults: eight from seed 1.
        self.assertEqual(kivora.variations(base), kivora.variations(base, count=8, seed=1))
        self.assertEqual(kivora.variations(base)[0], kivora.mutate(base, 1))

    def test_export_options_through_libkivora_export(self):
        for line in ("--template 鉄 --format 22050,16,2 --gain 3", "--waveform saw --gain 6 --format 11025,16,1 --seed 4",
                     "--template 木琴 --container flac"):
            with self.subTest(recipe=line):
                self.assertEqual(kivora.render_wav(line), cli(*_words(line), "-o", "-").stdout)

    def test_mutations_match_the_program(self):
        for seed in (1, 9, 2 ** 63, 2 ** 64 - 1):
            for base in ("--template 電話", "--waveform saw --pitch 210"):
                with self.subTest(seed=seed, base=base):
                    line = kivora.mutate(base, seed)
                    described = cli(*_words(base), "--mutate", "--seed", str(seed), "--describe").stdout
                    self.assertEqual(line, described.decode().strip())
                    self.assertEqual(kivora.render_wav(line),
                                     cli(*_words(base), "--mutate", "--seed", str(seed), "-o", "-").stdout)

    def test_a_template_by_bytes_or_by_path_gives_its_format(self):
        data = template(22050, 2, 16, 30000)
        path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"kivora-py-{os.getpid()}.wav")
        with open(path, "wb") as file:
            file.write(data)
        try:
            expected = cli("--template", "鉄", "--wav-template", path, "-o", "-").stdout
            self.assertEqual(kivora.render_wav("--template 鉄", data), expected)
            self.assertEqual(kivora.render_wav("--template 鉄", path), expected)
            self.assertEqual(len(kivora.render_samples("--template 鉄", data)), 22050)
        finally:
            os.unlink(path)


def data_chunk(wav):
    at = 12
    while at + 8 <= len(wav):
        size = struct.unpack_from("<I", wav, at + 4)[0]
        if wav[at:at + 4] == b"data":
            return wav[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk")


class Floats(unittest.TestCase):
    def test_the_floats_of_the_program_at_any_rate(self):
        for line, rate, channels in (("--template 鉄", 44100, 2), ("--waveform water --seed 2", 48000, 1),
                                     ("--template 木琴 --pitch 80", 11025, 2), ("", 8000, 1)):
            with self.subTest(recipe=line, rate=rate):
                samples = kivora.render_float(line, rate, channels)
                expected = data_chunk(cli(*_words(line), "--format", f"{rate},32f,{channels}", "-o", "-").stdout)
                self.assertEqual(samples.tobytes(), expected)

    def test_frames_and_channels(self):
        samples = kivora.render_float("--template 鉄", 11025, 2)
        self.assertEqual(samples.shape[1], 2)
        self.assertEqual(samples.dtype.name, "float32")
        self.assertTrue((samples[:, 0] == samples[:, 1]).all())
        self.assertLessEqual(abs(samples).max(), 1.0)
        # (x - 128) / 128 of the buffer the window plays.
        buffer = kivora.render_samples("--template 鉄")
        self.assertEqual([float(v) for v in samples[:5, 0]], [(b - 128) / 128 for b in buffer[:5]])

    def test_without_numpy_an_array_of_floats(self):
        code = ("import sys; sys.modules['numpy'] = None; import kivora; s = kivora.render_float('', 11025, 1); "
                "print(type(s).__name__, s.typecode, len(s))")
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=os.environ)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.split()[:2], ["array", "f"])
        self.assertGreater(int(done.stdout.split()[2]), 0)


class Errors(unittest.TestCase):
    def test_a_bad_recipe_says_what_the_program_says(self):
        for line in ("--waveform 99", "--pitch", "hello", "--seed -1", "--norm -3"):
            with self.subTest(recipe=line):
                with self.assertRaises(kivora.RecipeError) as caught:
                    kivora.render_wav(line)
                message = cli("-o", "-", *_words(line), check=False).stderr.decode().strip()
                self.assertIn(str(caught.exception), message)
                self.assertEqual(caught.exception.code, -2)

    def test_options_of_a_run_are_not_a_recipe(self):
        for line in ("-o x.wav", "--random", "--mutate --seed 3"):
            with self.subTest(recipe=line):
                with self.assertRaises(kivora.RecipeError) as caught:
                    kivora.Sound(line)
                self.assertIn(line.split()[0], str(caught.exception))

    def test_bad_templates(self):
        for name, data, error in (("empty", b"", kivora.TemplateError), ("not riff", b"RIFX" + bytes(40), kivora.TemplateError),
                                  ("24-bit", template(11025, 1, 24, 11025), kivora.FormatError)):
            with self.subTest(name):
                with self.assertRaises(error):
                    kivora.render_wav("", data)

    def test_bad_arguments(self):
        with self.assertRaises(TypeError):
            kivora.Sound("--template 鉄".encode())
        for seed in (-1, 2 ** 64, 1.5, True):
            with self.subTest(seed=seed):
                with self.assertRaises(ValueError):
                    kivora.random(seed)
        with self.assertRaises(FileNotFoundError):
            kivora.render_wav("", "/nonexistent/wav.wav")


class Module(unittest.TestCase):
    def test_version(self):
        self.assertEqual(kivora.version(), os.environ["KIVORA_VERSION"])

    def test_sound_object(self):
        sound = kivora.Sound("--template 木琴 --seed 3")
        self.assertEqual(sound.recipe, cli("--template", "木琴", "--seed", "3", "--describe").stdout.decode().strip())
        self.assertEqual(sound.wav(), kivora.render_wav(sound.recipe))
        self.assertIn("kivora.Sound(", repr(sound))


def _words(line):
    import shlex
    return shlex.split(line)


if __name__ == "__main__":
    unittest.main()
