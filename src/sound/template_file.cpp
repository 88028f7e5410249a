// wav.wav on disk: opened afresh for every read, walked with pread at the
// reader's own position, and the kept handle moved to where the walk ended.
#include "sound/template_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>
#include <utility>

#include "sound/errors.h"

namespace kivora::sound {

namespace {

using io::Quoted;
using io::SystemReason;
using io::UniqueFd;

// O_NONBLOCK keeps a FIFO named wav.wav from blocking the open; fstat then
// refuses anything that is not a regular file.
UniqueFd OpenTemplate(const std::filesystem::path& path, std::int64_t& fileSize) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) throw TemplateError("cannot open template " + Quoted(path) + ": " + SystemReason(errno));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    throw TemplateError("cannot examine template " + Quoted(path) + ": " + SystemReason(errno));
  }
  if (!S_ISREG(info.st_mode)) throw TemplateError("template " + Quoted(path) + " is not a regular file");
  // Taken once here; the chunk walk uses it as its bound even if the file changes length later.
  fileSize = info.st_size;
  return file;
}

// Borrows both the descriptor and the path, so it must not outlive either; ReadWaveFormat keeps it
// beside the handle for one walk.
class FileSource final : public TemplateSource {
 public:
  FileSource(int fd, std::int64_t size, const std::filesystem::path& path) noexcept
      : fd_(fd), size_(size), path_(path) {}
  std::int64_t Size() const noexcept override { return size_; }
  // May return fewer bytes than asked, and 0 at the end of the file; the caller loops. A read
  // interrupted by a signal is retried, and other errors throw.
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    for (;;) {
      const ssize_t got = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw TemplateError("cannot read template " + Quoted(path_) + ": " + SystemReason(errno));
      return static_cast<std::size_t>(got);
    }
  }

 private:
  int fd_;
  std::int64_t size_;
  const std::filesystem::path& path_;
};

// Needed because pread leaves the descriptor's own offset where it was, at 0 after the open.
void MoveHandle(int fd, std::int64_t offset, const std::filesystem::path& path) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw TemplateError("cannot seek in template " + Quoted(path) + ": " + SystemReason(errno));
  }
}

}  // namespace

WaveTemplateReader::WaveTemplateReader(std::filesystem::path templatePath) : path_(std::move(templatePath)) {}

WaveTemplateReader::~WaveTemplateReader() = default;

void WaveTemplateReader::CloseTemplate() noexcept { fd_.Reset(); }

bool WaveTemplateReader::IsOpen() const noexcept { return fd_.Valid(); }

std::int64_t WaveTemplateReader::HandleOffset() const noexcept {
  if (!fd_.Valid()) return -1;
  // Moving by 0 from the current place reports the offset without changing it.
  return ::lseek(fd_.Get(), 0, SEEK_CUR);
}

// The new handle stays local until every step that can throw is done. A failed read therefore
// leaves the reader closed, with an empty reject reason and the earlier D.
WaveFormat WaveTemplateReader::ReadWaveFormat() {
  CloseTemplate();
  rejectReason_.clear();
  std::int64_t fileSize = 0;
  UniqueFd file = OpenTemplate(path_, fileSize);
  FileSource source(file.Get(), fileSize, path_);
  TemplateHeader header = ReadTemplateHeader(source, Quoted(path_));
  // For a 16-byte format chunk followed directly by "data" this is 20 + 16 + 8 = 44, the first
  // data byte; for a rejected header it is 20.
  MoveHandle(file.Get(), header.endOffset, path_);
  rejectReason_ = std::move(header.rejectReason);
  // Empty for a rejected header, so D then still belongs to an earlier read, or is 0 if there was
  // none.
  if (header.dataLength) dataLength_ = *header.dataLength;
  fd_ = std::move(file);
  return header.format;
}

std::filesystem::path DefaultTemplatePath() {
  std::error_code error;
  // The link names the running program, so the result doesn't depend on the working directory. The
  // error_code form lets a failure surface as TemplateError.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw TemplateError("cannot find the program's directory (/proc/self/exe): " + error.message());
  return program.parent_path() / "wav.wav";
}

}  // namespace kivora::sound
