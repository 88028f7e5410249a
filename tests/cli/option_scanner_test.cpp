// The option scanner reads a line as the C library's getopt_long does with
// the same rows ("+:" mode: stop at the first operand, tell a missing value
// apart): the same options and values in the same order, and the same kind
// of refusal.
#include "recipe/option_scanner.h"

#include <getopt.h>
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "recipe/errors.h"
#include "recipe/option_table.h"

namespace kivora::recipe {
namespace {

using Events = std::vector<std::string>;  // "--name=value" per option, then "!kind" for a refusal

// Accepts an optional sign, then digits with at most one point, which needs a digit on both sides.
// '-3' and '+0.5' are numbers; '-', '', '3.' and '-.5' are not. A second point fails in the loop,
// as it is neither the first point nor a digit.
bool IsNumber(const std::string& word) {
  std::size_t at = word.starts_with('-') || word.starts_with('+') ? 1 : 0;
  const std::size_t point = word.find('.', at);
  if (at == word.size() || point == at || point + 1 == word.size()) return false;
  for (; at < word.size(); ++at) {
    if (at != point && (word[at] < '0' || word[at] > '9')) return false;
  }
  return true;
}

// getopt_long, but for one rule of kivora-render's own: an option with an
// optional value takes a number that follows it ("--norm -6", as no operand
// is ever a number), and a word that is no option after it is refused
// there, where getopt would stop at it as an operand.
Events WithGetopt(const std::vector<std::string>& args) {
  const std::vector<OptionRow>& rows = OptionTable();
  std::vector<option> longOptions;
  std::string shorts = "+:";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int has = !rows[k].TakesValue() ? no_argument : rows[k].valueOptional ? optional_argument : required_argument;
    // A long option is reported as 256 plus its row number, above every character code, so it
    // cannot be confused with a short option's letter: 259 is row 3.
    longOptions.push_back({rows[k].longName.c_str(), has, nullptr, static_cast<int>(256 + k)});
    if (rows[k].shortName != '\0') shorts += std::string(1, rows[k].shortName) + (rows[k].TakesValue() ? ":" : "");
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // getopt_long takes pointers to writable text, so the arguments are copied. The pointers are
  // gathered after the vector is complete, since growing it could move the strings. The first
  // entry stands for the program's name, which getopt skips.
  std::vector<std::string> storage{"kivora-render"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());
  // Turns getopt's result back into a table row: from 256 up by position, below that by the short
  // letter. No match gives nullptr.
  const auto rowOf = [&](int value) -> const OptionRow* {
    if (value >= 256) return &rows[static_cast<std::size_t>(value - 256)];
    for (const OptionRow& row : rows) {
      if (row.shortName == value) return &row;
    }
    return nullptr;
  };
  // getopt keeps its place in globals. Setting optind to 0, not 1, makes glibc start afresh, which
  // matters as a scan may have stopped in the middle of a bundle such as '-hV'. opterr at 0 keeps
  // getopt from printing its own messages.
  Events events;
  ::opterr = 0;
  ::optind = 0;
  for (int value; (value = ::getopt_long(argc, argv.data(), shorts.c_str(), longOptions.data(), nullptr)) != -1;) {
    if (value == ':') return events.push_back("!missing"), events;
    if (value == '?') {
      // '?' covers several refusals, and optopt tells them apart. It holds the option's value when
      // a flag was given a value, as in '--help=1', so a row is found. It is 0 for an unknown long
      // name, and a letter without a row for an unknown short one.
      const OptionRow* row = ::optopt == 0 ? nullptr : rowOf(::optopt);
      return events.push_back(row != nullptr ? "!novalue" : "!unknown"), events;
    }
    const OptionRow* row = rowOf(value);
    if (row == nullptr) return events.push_back("!unknown"), events;
    // With an optional value getopt looks no further than the '=', so a null optarg means the next
    // word has to be examined here.
    if (row->valueOptional && ::optarg == nullptr && ::optind < argc) {
      const std::string next = argv[static_cast<std::size_t>(::optind)];
      if (IsNumber(next)) {
        events.push_back("--" + row->longName + "=" + next);
        // Steps over the number just used, or getopt would stop at it as an operand on the next
        // call.
        ++::optind;
        continue;
      }
      // A word that starts with '-' and is no number is left for the next round, where it is read
      // as an option.
      if (!next.starts_with('-')) return events.push_back("!operand"), events;
    }
    // A flag and an option with an empty value look the same here: both end in '=' with nothing
    // after it.
    events.push_back("--" + row->longName + "=" + (::optarg != nullptr ? ::optarg : ""));
  }
  // getopt also gives -1 when it meets an operand or '--'. Words left over at that point are
  // operands.
  if (::optind < argc) events.push_back("!operand");
  return events;
}

// Runs the scanner under test and writes its calls and its refusal in the same form as WithGetopt.
// The options seen before a refusal stay in the list, so the order up to the error is compared
// too.
Events WithScanner(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  Events events;
  try {
    ScanOptions(views, OptionTable(), [&](const OptionRow& row, const GivenOption& given) {
      events.push_back("--" + row.longName + "=" + std::string(given.value));
    });
  } catch (const UsageError& error) {
    // The kind of refusal is read from the wording of the message. A message reworded in the
    // scanner matches nothing here, adds no event, and shows up as a difference from getopt.
    const std::string_view message = error.what();
    if (message.starts_with("unknown option") || message.starts_with("ambiguous option")) events.push_back("!unknown");
    if (message.find(" needs a value") != std::string_view::npos) events.push_back("!missing");
    if (message.find(" takes no value") != std::string_view::npos) events.push_back("!novalue");
    if (message.starts_with("unexpected argument") || message.find("takes its value after '='") != std::string_view::npos) {
      events.push_back("!operand");
    }
  }
  return events;
}

TEST(OptionScanner, ReadsLinesAsGetoptLongDoes) {
  // The words are chosen to collide: '--v' fits several options, '--vcf' is a full name and also
  // the start of '--vcf-level', and '--', '-', '' and '-3' change meaning with the word before
  // them.
  const std::vector<std::string> pool = {
      "--waveform", "Noise", "--pitch", "140",       "--pitch=", "--vcf", "--vcf=1", "--vcf-l", "80",
      "--v",        "--wav", "--r",     "--temp",    "木琴",     "-o",    "-ox",     "-o-",     "-",
      "--",         "---x",  "--=x",    "--output",  "--out=a",  "-h",    "-V",      "-hV",     "-Vo",
      "-x",         "-hx",   "--list",  "--li",      "--help=1", "",      "x.wav",   "--seed",  "--describe",
      "-oh",        "-é",    "--norm",  "--norm=-3", "-3",       "--no",  "--q"};
  // The seed is fixed, so a failing line comes up again on the next run with the same library.
  std::mt19937 draw(20261220);
  for (int n = 0; n < 20000; ++n) {
    // From no words at all up to six, drawn with repetition.
    std::vector<std::string> args(std::uniform_int_distribution<int>(0, 6)(draw));
    for (std::string& arg : args) arg = pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(draw)];
    const Events expected = WithGetopt(args);
    // The words are shown in brackets, so that empty ones can be seen in a failure.
    std::string shown;
    for (const std::string& arg : args) shown += " [" + arg + "]";
    ASSERT_EQ(WithScanner(args), expected) << shown;
  }
}

// Unusual but valid forms, each read as getopt_long reads it and as written
// here: '=' inside a value, empty values, values that look like options,
// abbreviations, bundled short options.
struct ValidForm {
  const char* name;
  std::vector<std::string> args;
  // The first '=' separates name and value, so '--output==x' means the value '=x'.
  Events events;
  friend void PrintTo(const ValidForm& c, std::ostream* os) { *os << c.name; }
};

class OptionScannerValidForms : public ::testing::TestWithParam<ValidForm> {};

// The random test shows that the two readers agree; this one also ties both to an answer written
// by hand, which would catch a mistake they share.
TEST_P(OptionScannerValidForms, ReadsAsWritten) {
  const ValidForm& c = GetParam();
  EXPECT_EQ(WithScanner(c.args), c.events);
  EXPECT_EQ(WithGetopt(c.args), c.events);
}

// Two rows end in a refusal, to show what was read before it: in '--norm -x' the option gets no
// value and the '-x' is then refused by itself.
INSTANTIATE_TEST_SUITE_P(
    Forms, OptionScannerValidForms,
    ::testing::Values(
        ValidForm{"EqualsInsideALongValue", {"--wav-template=a=b.wav"}, {"--wav-template=a=b.wav"}},
        ValidForm{"EqualsStartingASeparateValue", {"--output", "=x"}, {"--output==x"}},
        ValidForm{"EqualsInsideAnAbbreviatedValue", {"--vcf-l=8=0"}, {"--vcf-level=8=0"}},
        ValidForm{"EqualsInsideAShortValue", {"-oout=1.wav"}, {"--output=out=1.wav"}},
        ValidForm{"EmptyLongValue", {"--output="}, {"--output="}},
        ValidForm{"EmptySeparateValue", {"--template", ""}, {"--template="}},
        ValidForm{"ValueThatLooksLikeAnOption", {"-o", "--pitch"}, {"--output=--pitch"}},
        ValidForm{"DashAsAValue", {"-o", "-"}, {"--output=-"}},
        ValidForm{"AbbreviationWithSeparateValue", {"--vcf-l", "80"}, {"--vcf-level=80"}},
        ValidForm{"AbbreviatedTemplate", {"--temp", "木琴"}, {"--template=木琴"}},
        ValidForm{"OptionalValueGivenAndNot", {"--norm=-3", "--norm"}, {"--norm=-3", "--norm="}},
        ValidForm{"OptionalValueTakesANumberAfterABlank", {"--norm", "-3"}, {"--norm=-3"}},
        ValidForm{"OptionalValueIsNotTheNextOption", {"--norm", "-x"}, {"--norm=", "!unknown"}},
        ValidForm{"BundledShortOptionTakesTheNextWord", {"-Vo", "x"}, {"--version=", "--output=x"}},
        ValidForm{"EndOfOptionsThenAnOperand", {"--vcf", "--", "x.wav"}, {"--vcf=", "!operand"}}),
    [](const ::testing::TestParamInfo<ValidForm>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace kivora::recipe
