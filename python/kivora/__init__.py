"""Kivora's one-second retro sound effects, made at run time from Python.

A thin ctypes layer over the installed libkivora.so.1: the same recipe
lines, the same bytes as ``kivora-render RECIPE -o -`` and the window's SAVE.

    import kivora
    wav = kivora.render_wav("--template xylophone --pitch 180")
    line = kivora.mutate("--template xylophone --pitch 180", seed=3)   # a recipe line

The library is looked up as $KIVORA_LIBRARY, then beside this package in the
prefix it was installed into, then by the dynamic linker's own search.
libkivora-export.so.1 (package libkivora-export1), looked up beside it, adds
export options (--format, --gain, --norm, --container) and floats at any
rate; without it those raise UnsupportedError.
"""

from __future__ import annotations

import array
import ctypes
import os
import pathlib
from typing import Optional, Union

__all__ = [
    "KivoraError", "RecipeError", "TemplateError", "FormatError", "RenderError", "UnsupportedError",
    "Sound", "version", "render_wav", "render_samples", "render_float", "random", "mutate", "variations",
]

Template = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]", None]

_ERROR_SIZE = 512


class KivoraError(Exception):
    """A call the library refused; ``code`` is its KIVORA_E_* value."""

    def __init__(self, message: str, code: int):
        super().__init__(message)
        self.code = code


class RecipeError(KivoraError):
    """A recipe line kivora-render refuses; the message is kivora-render's."""


class TemplateError(KivoraError):
    """Wave template bytes that give no sound."""


class FormatError(KivoraError):
    """A template format no sound device plays."""


class RenderError(KivoraError):
    """An arithmetic fault in the render."""


class UnsupportedError(KivoraError):
    """Something this build of the library does not do."""


_ERRORS = {-2: RecipeError, -3: TemplateError, -4: FormatError, -5: RenderError, -7: UnsupportedError}


class _Format(ctypes.Structure):
    _fields_ = [
        ("format_tag", ctypes.c_uint16),
        ("channels", ctypes.c_uint16),
        ("sample_rate", ctypes.c_uint32),
        ("avg_bytes_per_sec", ctypes.c_uint32),
        ("block_align", ctypes.c_uint16),
        ("bits_per_sample", ctypes.c_uint16),
        ("data_length", ctypes.c_int32),
    ]


def _candidates():
    given = os.environ.get("KIVORA_LIBRARY")
    if given:
        yield given
        return
    # PREFIX/lib/python3/dist-packages/kivora/__init__.py -> PREFIX/lib...
    prefix = pathlib.Path(__file__).resolve().parents[4]
    for libdir in sorted(prefix.glob("lib*")) + sorted(prefix.glob("lib/*-linux-gnu*")):
        found = libdir / "libkivora.so.1"
        if found.is_file():
            yield str(found)
    yield "libkivora.so.1"


def _load_export(lib_path: Optional[str]):
    """libkivora-export beside the libkivora that was loaded, else the
    dynamic linker's; None when it is not installed."""
    names = []
    if lib_path and os.sep in lib_path:
        names.append(os.path.join(os.path.dirname(lib_path), "libkivora-export.so.1"))
    names.append("libkivora-export.so.1")
    for name in names:
        try:
            lib = ctypes.CDLL(name)
        except OSError:
            continue
        out = ctypes.POINTER(ctypes.c_void_p)
        lib.kivora_export_file.restype = ctypes.c_int
        lib.kivora_export_file.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Format), out,
                                           ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p, ctypes.c_size_t]
        lib.kivora_export_float.restype = ctypes.c_int
        lib.kivora_export_float.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint16, out,
                                            ctypes.POINTER(ctypes.c_size_t)]
        return lib
    return None


def _load():
    failures = []
    for name in _candidates():
        try:
            lib = ctypes.CDLL(name)
            break
        except OSError as error:
            failures.append(str(error))
    else:
        raise ImportError("kivora: cannot load libkivora.so.1 (install libkivora1, or set KIVORA_LIBRARY): "
                          + "; ".join(failures))
    sound_p = ctypes.c_void_p
    signatures = {
        "kivora_version": (ctypes.c_char_p, []),
        "kivora_error_string": (ctypes.c_char_p, [ctypes.c_int]),
        "kivora_free": (None, [ctypes.c_void_p]),
        "kivora_sound_parse": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(sound_p), ctypes.c_char_p,
                                              ctypes.c_size_t]),
        "kivora_sound_recipe": (ctypes.c_void_p, [sound_p]),
        "kivora_sound_random": (ctypes.c_int, [ctypes.c_uint64, ctypes.POINTER(sound_p)]),
        "kivora_sound_mutate": (ctypes.c_int, [sound_p, ctypes.c_uint64, ctypes.POINTER(sound_p)]),
        "kivora_sound_variations": (ctypes.c_int, [sound_p, ctypes.c_uint64, ctypes.c_size_t, ctypes.POINTER(sound_p)]),
        "kivora_sound_free": (None, [sound_p]),
        "kivora_format_from_template": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_Format),
                                                       ctypes.c_char_p, ctypes.c_size_t]),
        "kivora_render_wav": (ctypes.c_int, [sound_p, ctypes.POINTER(_Format), ctypes.POINTER(ctypes.c_void_p),
                                             ctypes.POINTER(ctypes.c_size_t)]),
        "kivora_render_samples": (ctypes.c_int, [sound_p, ctypes.POINTER(_Format), ctypes.POINTER(ctypes.c_void_p),
                                                 ctypes.POINTER(ctypes.c_size_t)]),
        "kivora_render_float": (ctypes.c_int, [sound_p, ctypes.c_uint32, ctypes.c_uint16,
                                               ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_size_t)]),
    }
    for symbol, (restype, argtypes) in signatures.items():
        function = getattr(lib, symbol)
        function.restype = restype
        function.argtypes = argtypes
    return lib, name


_lib, _loaded_from = _load()
_export = _load_export(_loaded_from)
_UNSUPPORTED = -7


def _raise(code: int, message: bytes = b"") -> None:
    text = message.decode("utf-8", "replace") if message else ""
    if not text:
        text = _lib.kivora_error_string(code).decode("utf-8", "replace")
    raise _ERRORS.get(code, KivoraError)(text, code)


def _taken(pointer: ctypes.c_void_p, size: int) -> bytes:
    """The library's buffer as bytes, freed."""
    try:
        return ctypes.string_at(pointer, size) if size else b""
    finally:
        _lib.kivora_free(pointer)


def _template_format(template: Template) -> Optional[_Format]:
    if template is None:
        return None
    if isinstance(template, (str, os.PathLike)):
        with open(template, "rb") as file:
            data = file.read()
    else:
        data = bytes(template)
    fmt = _Format()
    error = ctypes.create_string_buffer(_ERROR_SIZE)
    code = _lib.kivora_format_from_template(data, len(data), ctypes.byref(fmt), error, _ERROR_SIZE)
    if code != 0:
        _raise(code, error.value)
    return fmt


class Sound:
    """A parsed recipe line: settings, noise seed and export options."""

    __slots__ = ("_handle",)

    def __init__(self, recipe: str):
        if not isinstance(recipe, str):
            raise TypeError("kivora.Sound: the recipe is a str, not " + type(recipe).__name__)
        # A batch line's name ("random-7-4.wav: --waveform ...") is dropped
        # by the library, as the window's paste drops it.
        handle = ctypes.c_void_p()
        error = ctypes.create_string_buffer(_ERROR_SIZE)
        code = _lib.kivora_sound_parse(recipe.encode("utf-8"), ctypes.byref(handle), error, _ERROR_SIZE)
        if code != 0:
            _raise(code, error.value)
        self._handle = handle

    @classmethod
    def _adopt(cls, handle: ctypes.c_void_p) -> "Sound":
        sound = cls.__new__(cls)
        sound._handle = handle
        return sound

    @classmethod
    def random(cls, seed: int) -> "Sound":
        handle = ctypes.c_void_p()
        code = _lib.kivora_sound_random(_seed(seed), ctypes.byref(handle))
        if code != 0:
            _raise(code)
        return cls._adopt(handle)

    def mutate(self, seed: int) -> "Sound":
        handle = ctypes.c_void_p()
        code = _lib.kivora_sound_mutate(self._handle, _seed(seed), ctypes.byref(handle))
        if code != 0:
            _raise(code)
        return Sound._adopt(handle)

    @property
    def recipe(self) -> str:
        """The line ``kivora-render RECIPE --describe`` prints."""
        pointer = _lib.kivora_sound_recipe(self._handle)
        if not pointer:
            raise MemoryError("kivora: no memory for the recipe line")
        try:
            return ctypes.string_at(pointer).decode("utf-8")
        finally:
            _lib.kivora_free(pointer)

    def wav(self, template: Template = None) -> bytes:
        """The file ``kivora-render RECIPE -o -`` writes; export options
        need libkivora-export."""
        fmt = _template_format(template)
        pointer = ctypes.c_void_p()
        size = ctypes.c_size_t()
        at = ctypes.byref(fmt) if fmt is not None else None
        code = _lib.kivora_render_wav(self._handle, at, ctypes.byref(pointer), ctypes.byref(size))
        if code == _UNSUPPORTED and _export is not None:
            error = ctypes.create_string_buffer(_ERROR_SIZE)
            code = _export.kivora_export_file(self._handle, at, ctypes.byref(pointer), ctypes.byref(size), error,
                                              _ERROR_SIZE)
            if code != 0:
                _raise(code, error.value)
        elif code == _UNSUPPORTED:
            _raise(code, b"kivora: export options (--format, --gain, --norm, --container) need libkivora-export.so.1"
                         b" (install libkivora-export1)")
        elif code != 0:
            _raise(code)
        return _taken(pointer, size.value)

    def samples(self, template: Template = None) -> bytes:
        return self._render(_lib.kivora_render_samples, template)

    def float(self, rate: int = 11025, channels: int = 1):
        """Frames of floats in [-1, 1], as ``--format RATE,32f,CHANNELS``
        gives them: a float32 NumPy array of shape (frames, channels) when
        NumPy is installed, else an interleaved array('f'). Rates other than
        11025 need libkivora-export."""
        for name, value in (("rate", rate), ("channels", channels)):
            if not isinstance(value, int) or isinstance(value, bool):
                raise TypeError(f"kivora: {name} is a whole number, not {value!r}")
        pointer = ctypes.c_void_p()
        frames = ctypes.c_size_t()
        if rate == 11025 or _export is None:
            code = _lib.kivora_render_float(self._handle, rate, channels, ctypes.byref(pointer), ctypes.byref(frames))
        else:
            code = _export.kivora_export_float(self._handle, rate, channels, ctypes.byref(pointer),
                                               ctypes.byref(frames))
        if code == _UNSUPPORTED:
            _raise(code, f"kivora: floats at {rate} samples per second need libkivora-export.so.1"
                         " (install libkivora-export1); libkivora alone gives 11025".encode())
        data = _taken(pointer, frames.value * channels * 4)
        try:
            import numpy
        except ImportError:
            samples = array.array("f")
            samples.frombytes(data)
            return samples
        return numpy.frombuffer(data, dtype=numpy.float32).reshape(frames.value, channels).copy()

    def _render(self, function, template: Template) -> bytes:
        fmt = _template_format(template)
        pointer = ctypes.c_void_p()
        size = ctypes.c_size_t()
        code = function(self._handle, ctypes.byref(fmt) if fmt is not None else None, ctypes.byref(pointer),
                        ctypes.byref(size))
        if code != 0:
            _raise(code)
        return _taken(pointer, size.value)

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle is not None and _lib is not None:
            _lib.kivora_sound_free(handle)
            self._handle = None

    def __repr__(self) -> str:
        return "kivora.Sound(" + repr(self.recipe) + ")"


def _seed(seed: int) -> int:
    if not isinstance(seed, int) or isinstance(seed, bool) or not 0 <= seed < 2 ** 64:
        raise ValueError("kivora: a seed is a whole number 0..18446744073709551615, not " + repr(seed))
    return seed


def version() -> str:
    """The library's version, "1.0.2"."""
    return _lib.kivora_version().decode("ascii")


def render_wav(recipe: str, template: Template = None) -> bytes:
    """The WAV file ``kivora-render RECIPE -o -`` writes (with --wav-template
    TEMPLATE when given: the template's bytes or its path)."""
    return Sound(recipe).wav(template)


def render_samples(recipe: str, template: Template = None) -> bytes:
    """The sound buffer the window plays, in the template's format."""
    return Sound(recipe).samples(template)


def render_float(recipe: str, rate: int = 11025, channels: int = 1):
    """The sound as floats for a mixer; see Sound.float."""
    return Sound(recipe).float(rate, channels)


def random(seed: int) -> str:
    """The recipe line of ``kivora-render --random --seed SEED``."""
    return Sound.random(seed).recipe


def mutate(recipe: str, seed: int) -> str:
    """The recipe line of ``kivora-render RECIPE --mutate --seed SEED``."""
    return Sound(recipe).mutate(seed).recipe


def variations(recipe: str, count: int = 8, seed: int = 1) -> list:
    """``count`` recipe lines, the files of ``kivora-render RECIPE --mutate
    --count COUNT --seed SEED``: mutations by SEED, SEED + 1, ... (wrapping
    past 2**64 - 1), each sounding unlike the recipe and the ones before it,
    for a pool of slightly different sounds to play from. By default eight
    from seed 1, as the npm package's ``variations`` gives."""
    if not isinstance(count, int) or isinstance(count, bool) or count < 0:
        raise ValueError("kivora: count is a whole number 0 or more, not " + repr(count))
    base = Sound(recipe)
    handles = (ctypes.c_void_p * count)()
    code = _lib.kivora_sound_variations(base._handle, _seed(seed), count, handles)
    if code != 0:
        _raise(code)
    return [Sound._adopt(ctypes.c_void_p(handle)).recipe for handle in handles]
