// libsndfile, libsoxr and libebur128, loaded the first time a sound needs
// them: a plain WAV run (saving's own writer, the template's rate) never
// maps them, nor the codecs and libgomp they bring with them. The sonames are the ones the
// build found, so the library loaded is the one the headers describe.
#pragma once

#include <ebur128.h>
#include <sndfile.h>
#include <soxr.h>

#include <stdexcept>

namespace kivora::mastering {

struct SndFileCalls {
  decltype(&::sf_format_check) format_check;
  decltype(&::sf_open_virtual) open_virtual;
  decltype(&::sf_command) command;
  decltype(&::sf_write_int) write_int;
  decltype(&::sf_write_float) write_float;
  decltype(&::sf_close) close;
  decltype(&::sf_strerror) strerror;
  decltype(&::sf_error_number) error_number;
};

struct SoxrCalls {
  decltype(&::soxr_io_spec) io_spec;
  decltype(&::soxr_quality_spec) quality_spec;
  decltype(&::soxr_oneshot) oneshot;
  decltype(&::soxr_create) create;
  decltype(&::soxr_process) process;
  decltype(&::soxr_clear) clear;
  decltype(&::soxr_delete) destroy;
};

struct EbuR128Calls {
  decltype(&::ebur128_init) init;
  decltype(&::ebur128_destroy) destroy;
  decltype(&::ebur128_add_frames_float) add_frames_float;
  decltype(&::ebur128_loudness_global) loudness_global;
  decltype(&::ebur128_true_peak) true_peak;
};

// A library that cannot be loaded: its soname, its package and the loader's
// reason.
class LibraryMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Load on the first call; throw LibraryMissing when the library is missing
// or lacks a call. Safe from several threads.
const SndFileCalls& SndFile();
const SoxrCalls& Soxr();
const EbuR128Calls& EbuR128();

}  // namespace kivora::mastering
