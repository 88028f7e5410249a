/*
 * Opens three shared libraries with dlopen and copies the addresses of their C functions into
 * tables of typed pointers, one table per library. The first call of an accessor builds its table
 * through a temporary Library; later calls return a reference to the same static table. A failed
 * open or lookup throws before the table is complete, so no caller sees one with a null entry.
 */
#include "mastering/codec_libraries.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace kivora::mastering {

namespace {

// A library once loaded stays: its calls are kept in a static table.
class Library {
 public:
  Library(const char* soname, const char* package)
      : soname_(soname), package_(package), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call.
    // dlerror is read at once, before another dl call can replace its text.
    if (handle_ == nullptr) Fail(dlerror());
  }

  // The pointer type comes from the field passed in and the cast checks nothing, so field and
  // symbol name must belong to the same function.
  template <class Call>
  void Take(Call& call, const char* name) const {
    void* address = dlsym(handle_, name);
    if (address == nullptr) Fail(std::string("it has no ") + name);
    call = reinterpret_cast<Call>(address);
  }

 private:
  // A null `reason` is replaced first, since a std::string cannot be built from a null pointer.
  [[noreturn]] void Fail(const char* reason) const { Fail(std::string(reason ? reason : "unknown reason")); }
  [[noreturn]] void Fail(const std::string& reason) const {
    throw LibraryMissing(std::string("cannot load ") + soname_ + " (Debian package " + package_ +
                         "), which this sound needs: " + reason);
  }

  const char* soname_;
  const char* package_;
  void* handle_;
};

}  // namespace

const SndFileCalls& SndFile() {
  // A failed load throws out of the initialiser, so the next call tries again.
  static const SndFileCalls calls = [] {
    const Library library(KIVORA_SNDFILE_SONAME, KIVORA_SNDFILE_PACKAGE);
    SndFileCalls c{};
    library.Take(c.format_check, "sf_format_check");
    library.Take(c.open_virtual, "sf_open_virtual");
    library.Take(c.command, "sf_command");
    library.Take(c.write_int, "sf_write_int");
    library.Take(c.write_float, "sf_write_float");
    library.Take(c.close, "sf_close");
    library.Take(c.strerror, "sf_strerror");
    library.Take(c.error_number, "sf_error_number");
    return c;
  }();
  return calls;
}

const SoxrCalls& Soxr() {
  static const SoxrCalls calls = [] {
    const Library library(KIVORA_SOXR_SONAME, KIVORA_SOXR_PACKAGE);
    SoxrCalls c{};
    library.Take(c.io_spec, "soxr_io_spec");
    library.Take(c.quality_spec, "soxr_quality_spec");
    library.Take(c.oneshot, "soxr_oneshot");
    library.Take(c.create, "soxr_create");
    library.Take(c.process, "soxr_process");
    library.Take(c.clear, "soxr_clear");
    // `delete` is a C++ keyword, so this field is named differently from its symbol.
    library.Take(c.destroy, "soxr_delete");
    return c;
  }();
  return calls;
}

const EbuR128Calls& EbuR128() {
  static const EbuR128Calls calls = [] {
    const Library library(KIVORA_EBUR128_SONAME, KIVORA_EBUR128_PACKAGE);
    EbuR128Calls c{};
    library.Take(c.init, "ebur128_init");
    library.Take(c.destroy, "ebur128_destroy");
    library.Take(c.add_frames_float, "ebur128_add_frames_float");
    library.Take(c.loudness_global, "ebur128_loudness_global");
    library.Take(c.true_peak, "ebur128_true_peak");
    return c;
  }();
  return calls;
}

}  // namespace kivora::mastering
