/*
 * Walks an option line from left to right, matches each argument to a row of the option table and
 * hands the row with its value to a visitor. Run sends each option to Long or Short, which return
 * the index of the last argument they took, so a value in the next argument is not read again as
 * an option. ScanOptions is strict: the first refusal throws, by which time the visitor may have
 * seen earlier options. FirstGiven makes the same walk leniently, where refusals are passed over.
 */
#include "recipe/option_scanner.h"

#include <string>

#include "recipe/errors.h"

namespace kivora::recipe {

namespace {

// "-6", "1.5", "+0.25": what a level looks like.
bool LooksLikeNumber(std::string_view word) {
  // One sign is dropped, then digits are needed on both sides of a point: "-6" and "+0.25" pass,
  // while "-", ".5", "5." and "1.2.3" do not.
  if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
  if (word.empty() || word.front() == '.' || word.back() == '.') return false;
  bool point = false;
  for (const char c : word) {
    if (c == '.' && !point) {
      point = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// One pass over a line. A lenient pass passes over what it would refuse.
class Scanner {
 public:
  // The arguments, rows and visitor are referred to, not copied, so they must outlive Run.
  // FirstGiven meets this by calling Run within the same full expression that makes its visitor.
  Scanner(std::span<const std::string_view> args, std::span<const OptionRow> rows, const OptionVisitor& visit,
          bool lenient)
      : args_(args), rows_(rows), visit_(visit), lenient_(lenient) {}

  void Run() {
    for (std::size_t k = 0; k < args_.size(); ++k) {
      const std::string_view arg = args_[k];
      if (arg == "--") {
        // Since operands are refused, anything after "--" is an error, and naming the first such
        // word is enough.
        if (k + 1 < args_.size()) RefuseOperand(args_[k + 1]);
        return;
      }
      // An empty argument and a lone "-" count as operands too.
      if (arg.size() < 2 || arg[0] != '-') {
        RefuseOperand(arg);
        continue;
      }
      k = arg[1] == '-' ? Long(k) : Short(k);
    }
  }

 private:
  void Refuse(UsageKind kind, std::string_view option, std::string_view value, const std::string& message) const {
    // In a lenient pass this returns, so code after a call must still leave the scan in a usable
    // state.
    if (!lenient_) throw UsageError(kind, std::string(option), std::string(value), message);
  }

  void RefuseOperand(std::string_view arg) const {
    Refuse(UsageKind::Operand, "", arg, "unexpected argument " + QuotedArgument(arg) + "; the output file goes after -o (see --help)");
  }

  // Returns false when the line ends without the value.
  bool RefuseMissingValue(const OptionRow& row) const {
    Refuse(UsageKind::MissingValue, row.MessageName(), "", row.MessageName() + " needs a value, allowed " + row.allowed);
    return false;
  }

  // An exact name, else the one row the prefix names.
  const OptionRow* MatchLong(std::string_view name, std::string_view arg) const {
    // An exact name wins at once, even where it is also the start of a longer one. Otherwise, with
    // rows "gain" and "gap", "gai" means gain and "ga" is ambiguous.
    const OptionRow* found = nullptr;
    std::string candidates;
    int matches = 0;
    for (const OptionRow& row : rows_) {
      if (row.longName == name) return &row;
      // An empty name, as in "--=5", would be a prefix of every row; skipping it makes the option
      // unknown instead.
      if (name.empty() || !std::string_view(row.longName).starts_with(name)) continue;
      found = &row;
      candidates += (matches++ == 0 ? "--" : ", --") + row.longName;
    }
    if (matches == 1) return found;
    Refuse(matches > 1 ? UsageKind::AmbiguousOption : UsageKind::UnknownOption, arg, "",
           matches > 1 ? "ambiguous option " + QuotedArgument(arg) + ": could be " + candidates
                       : "unknown option " + QuotedArgument(arg) + " (see --help)");
    return nullptr;
  }

  // Returns the index of the last argument it took.
  std::size_t Long(std::size_t k) {
    const std::string_view arg = args_[k];
    const std::size_t equals = arg.find('=');
    const bool joined = equals != std::string_view::npos;
    // The first '=' splits the argument, so the value may hold more of them. In "--gain=-6" it is
    // at 6, which leaves a name of 4 characters.
    const OptionRow* row = MatchLong(arg.substr(2, joined ? equals - 2 : std::string_view::npos), arg);
    if (row == nullptr) return k;
    if (joined && !row->TakesValue()) {
      Refuse(UsageKind::UnwantedValue, row->MessageName(), arg, row->MessageName() + " takes no value, but was given " + QuotedArgument(arg));
      return k;
    }
    if (joined) {
      // "--name=" passes an empty text with the last flag true, which sets it apart from an option
      // given without a value.
      visit_(*row, {arg.substr(equals + 1), args_.size() == 1, true});
    } else if (row->TakesValue() && !row->valueOptional) {
      // A required value is the next argument whatever it looks like, even with a leading dash, so
      // just the end of the line can leave it missing.
      if (k + 1 == args_.size()) return RefuseMissingValue(*row), k;
      visit_(*row, {args_[++k], false, true});
    } else if (row->valueOptional && k + 1 < args_.size() && LooksLikeNumber(args_[k + 1])) {
      // No operand is ever a number, so "--norm -6" can only mean the level.
      visit_(*row, {args_[++k], false, true});
    } else if (row->valueOptional && k + 1 < args_.size() && !args_[k + 1].starts_with('-')) {
      Refuse(UsageKind::BadValue, row->MessageName(), args_[k + 1],
             row->MessageName() + " takes its value after '=': write " + row->MessageName() + "=" +
                 std::string(args_[k + 1]) + " (see --help)");
      // A lenient pass skips the refused word as well, so it is not looked at a second time as an
      // operand.
      return k + 1;
    } else {
      visit_(*row, {{}, args_.size() == 1, false});
    }
    return k;
  }

  const OptionRow* FindShort(char letter) const {
    for (const OptionRow& row : rows_) {
      // A NUL marks a row without a short name; without the first test, a NUL byte in an argument
      // would match such a row.
      if (row.shortName != '\0' && row.shortName == letter) return &row;
    }
    return nullptr;
  }

  // "-hV", "-oFILE", "-o FILE". Returns the index of the last argument it took.
  std::size_t Short(std::size_t k) {
    const std::string_view arg = args_[k];
    // Letters are taken one by one until one takes a value, which claims the rest of the argument
    // or, if it is the last letter, the next argument. With q a flag and o taking a value,
    // "-qofile" gives o the text "file".
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const OptionRow* row = FindShort(arg[at]);
      const bool last = at + 1 == arg.size();
      if (row == nullptr) {
        // A lenient pass goes on with the next letter of the same argument.
        Refuse(UsageKind::UnknownOption, "-" + std::string(1, arg[at]), "",
               "unknown option " + QuotedArgument("-" + std::string(1, arg[at])) + " (see --help)");
      } else if (!row->TakesValue()) {
        visit_(*row, {{}, args_.size() == 1 && last, false});
      } else if (!last) {
        visit_(*row, {arg.substr(at + 1), false, true});
        return k;
      } else if (k + 1 == args_.size()) {
        return RefuseMissingValue(*row), k;
      } else {
        visit_(*row, {args_[k + 1], false, true});
        return k + 1;
      }
    }
    return k;
  }

  std::span<const std::string_view> args_;
  std::span<const OptionRow> rows_;
  const OptionVisitor& visit_;
  bool lenient_;
};

}  // namespace

void ScanOptions(std::span<const std::string_view> args, std::span<const OptionRow> rows, const OptionVisitor& visit) {
  Scanner(args, rows, visit, false).Run();
}

const OptionRow* FirstGiven(std::span<const std::string_view> args, std::span<const OptionRow> rows,
                            const std::function<bool(const OptionRow&)>& wanted) {
  const OptionRow* first = nullptr;
  Scanner(
      args, rows,
      [&](const OptionRow& row, const GivenOption&) {
        // Keeps the earliest match in line order, though the scan still runs on. The result points
        // into the caller's rows, and is null when no given option is wanted.
        if (first == nullptr && wanted(row)) first = &row;
      },
      true)
      .Run();
  return first;
}

}  // namespace kivora::recipe
