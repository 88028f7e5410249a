// The usual Linux option syntax over the option table, without the C
// library's global getopt state, so any thread may read a line: long
// options with --opt VALUE or --opt=VALUE and unambiguous prefixes (an exact
// name wins), short ones alone, joined (-hV) or with their value (-oFILE),
// -- to end them, and the first operand refused where it stands. An option
// whose value is optional takes one only joined (--norm=-3).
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

// The first option for which `wanted` holds, read as ScanOptions reads the
// line (so "-o --help" names a file) but passing over whatever it would
// refuse. Null if none.
const OptionRow* FirstGiven(std::span<const std::string_view> args, std::span<const OptionRow> rows,
                            const std::function<bool(const OptionRow&)>& wanted);

}  // namespace kivora::recipe
