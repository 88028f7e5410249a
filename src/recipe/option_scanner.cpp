#include "recipe/option_scanner.h"

#include <string>

#include "recipe/errors.h"

namespace kivora::recipe {

namespace {

[[noreturn]] void RefuseOperand(std::string_view arg) {
  throw UsageError("unexpected argument " + QuotedArgument(arg) + "; the output file goes after -o (see --help)");
}

[[noreturn]] void RefuseMissingValue(const OptionRow& row) {
  throw UsageError(row.MessageName() + " needs a value, allowed " + row.allowed);
}

// An exact name, else the one row the prefix names.
const OptionRow& MatchLong(std::span<const OptionRow> rows, std::string_view name, std::string_view arg) {
  const OptionRow* found = nullptr;
  std::string candidates;
  int matches = 0;
  for (const OptionRow& row : rows) {
    if (row.longName == name) return row;
    if (name.empty() || !std::string_view(row.longName).starts_with(name)) continue;
    found = &row;
    candidates += (matches++ == 0 ? "--" : ", --") + row.longName;
  }
  if (matches > 1) throw UsageError("ambiguous option " + QuotedArgument(arg) + ": could be " + candidates);
  if (matches == 0) throw UsageError("unknown option " + QuotedArgument(arg) + " (see --help)");
  return *found;
}

// Returns the index of the last argument it took.
std::size_t ScanLong(std::span<const std::string_view> args, std::size_t k, std::span<const OptionRow> rows,
                     const OptionVisitor& visit) {
  const std::string_view arg = args[k];
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
  const OptionRow& row = MatchLong(rows, name, arg);
  std::string_view value;
  if (equals != std::string_view::npos) {
    if (!row.TakesValue())
      throw UsageError(row.MessageName() + " takes no value, but was given " + QuotedArgument(arg));
    value = arg.substr(equals + 1);
  } else if (row.TakesValue()) {
    if (k + 1 == args.size()) RefuseMissingValue(row);
    value = args[++k];
  }
  visit(row, {value, args.size() == 1});
  return k;
}

const OptionRow* FindShort(std::span<const OptionRow> rows, char letter) {
  for (const OptionRow& row : rows) {
    if (row.shortName != '\0' && row.shortName == letter) return &row;
  }
  return nullptr;
}

// "-hV", "-oFILE", "-o FILE". Returns the index of the last argument it took.
std::size_t ScanShort(std::span<const std::string_view> args, std::size_t k, std::span<const OptionRow> rows,
                      const OptionVisitor& visit) {
  const std::string_view arg = args[k];
  for (std::size_t at = 1; at < arg.size(); ++at) {
    const OptionRow* row = FindShort(rows, arg[at]);
    if (row == nullptr) {
      throw UsageError("unknown option " + QuotedArgument("-" + std::string(1, arg[at])) + " (see --help)");
    }
    const bool last = at + 1 == arg.size();
    if (!row->TakesValue()) {
      visit(*row, {{}, args.size() == 1 && last});
    } else if (!last) {
      visit(*row, {arg.substr(at + 1), false});
      return k;
    } else {
      if (k + 1 == args.size()) RefuseMissingValue(*row);
      visit(*row, {args[k + 1], false});
      return k + 1;
    }
  }
  return k;
}

}  // namespace

void ScanOptions(std::span<const std::string_view> args, std::span<const OptionRow> rows, const OptionVisitor& visit) {
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (arg == "--") {
      if (k + 1 < args.size()) RefuseOperand(args[k + 1]);
      return;
    }
    if (arg.size() < 2 || arg[0] != '-') RefuseOperand(arg);
    k = arg[1] == '-' ? ScanLong(args, k, rows, visit) : ScanShort(args, k, rows, visit);
  }
}

}  // namespace kivora::recipe
