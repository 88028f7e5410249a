// The usual Linux option syntax over the option table, without the C
// library's global getopt state, so any thread may read a line: long
// options with --opt VALUE or --opt=VALUE and unambiguous prefixes (an exact
// name wins), short ones alone, joined (-hV) or with their value (-oFILE),
// -- to end them, and the first operand refused where it stands.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "recipe/option_table.h"

namespace kivora::recipe {

using OptionVisitor = std::function<void(const OptionRow&, const GivenOption&)>;

// Calls `visit` for each option in the order given. Throws UsageError for an
// unknown or ambiguous option, a missing value, a value given to an option
// without one, and any operand.
void ScanOptions(std::span<const std::string_view> args, std::span<const OptionRow> rows, const OptionVisitor& visit);

}  // namespace kivora::recipe
