/*
 * Builds the message from the quoted path and the reason, keeping the reason separately.
 */
#include "io/errors.h"

#include "io/posix_file.h"

namespace kivora::io {

WriteError::WriteError(const std::filesystem::path& path, const std::string& reason)
    : std::runtime_error("cannot write " + Quoted(path) + ": " + reason), reason_(reason) {}

}  // namespace kivora::io
