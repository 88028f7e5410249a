/*
 * Turns option text into typed values and typed values back into text: whole numbers, decimal
 * levels and lengths, seeds, output formats and containers. The Parse functions either read the
 * whole text or throw UsageError with the option, the text and what is allowed. Decimals become
 * scaled integers, hundredths of a decibel or microseconds, so range checks and printing involve
 * no rounding. One container table, indexed by the enum, supplies the names, extensions, widths
 * and rates. A parser judges its own value alone; CheckContainerHolds then sets a container
 * against an already parsed rate and width.
 */
#include "recipe/values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "recipe/errors.h"
#include "recipe/ascii_case.h"
#include "render/catalog.h"

namespace kivora::recipe {

namespace {

// The table below holds spans into these arrays, so they need static storage. ContainerOf compares
// extensions without the dot, hence none is written here.
constexpr std::array<std::string_view, 1> kWavExtensions{"wav"};
constexpr std::array<std::string_view, 1> kFlacExtensions{"flac"};
constexpr std::array<std::string_view, 2> kOggExtensions{"ogg", "oga"};
constexpr std::array<std::string_view, 1> kOpusExtensions{"opus"};
constexpr std::array<std::string_view, 2> kAiffExtensions{"aiff", "aif"};
constexpr std::array<std::string_view, 2> kAuExtensions{"au", "snd"};
constexpr std::array<std::string_view, 1> kCafExtensions{"caf"};
constexpr std::array<std::string_view, 1> kW64Extensions{"w64"};
constexpr std::array<std::string_view, 1> kMp3Extensions{"mp3"};
constexpr std::array<int, 5> kOpusRates{8000, 12000, 16000, 24000, 48000};
// MPEG-1, -2 and -2.5 layer III.
constexpr std::array<int, 9> kMp3Rates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// In the order of Container.
constexpr std::array<ContainerInfo, 9> kContainers{{
    {Container::Wav, "wav", "WAV", kWavExtensions, false, 32, {}},
    {Container::Flac, "flac", "FLAC", kFlacExtensions, false, 24, {}},
    {Container::Vorbis, "ogg", "Ogg Vorbis", kOggExtensions, true, 32, {}},
    {Container::Opus, "opus", "Opus", kOpusExtensions, true, 32, kOpusRates},
    {Container::Aiff, "aiff", "AIFF", kAiffExtensions, false, 32, {}},
    {Container::Au, "au", "AU", kAuExtensions, false, 32, {}},
    {Container::Caf, "caf", "CAF", kCafExtensions, false, 32, {}},
    {Container::W64, "w64", "W64", kW64Extensions, false, 32, {}},
    {Container::Mp3, "mp3", "MP3", kMp3Extensions, true, 32, kMp3Rates},
}};

// Joins the rates for a refusal, as in "8000, 12000, 16000, 24000 or 48000". The first rate is
// tested before the last, so a lone rate gets no " or ".
std::string RatesText(std::span<const int> rates) {
  std::string text;
  for (std::size_t k = 0; k < rates.size(); ++k) {
    text += (k == 0 ? "" : k + 1 == rates.size() ? " or " : ", ") + std::to_string(rates[k]);
  }
  return text;
}

// Takes the field only if every character is used: blanks, a leading '+' and trailing letters give
// nullopt. So does a number too large for int, which ParseFormat has to tell apart from a
// misspelling.
std::optional<int> WholeField(std::string_view field) {
  int value = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  if (field.empty() || stop != end || error != std::errc()) return std::nullopt;
  return value;
}

// Empty fields are kept, so "44100,,2" and "44100,16," both count as three and the empty one is
// refused by its own check. The result has at least one field, and its views point into `text`.
std::vector<std::string_view> CommaFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

}  // namespace

const std::string_view kFormatAllowed = "RATE,BITS,CHANNELS: RATE 8000..192000, BITS 8, 16, 24 or 32f, CHANNELS 1 or 2";
const std::string_view kContainerAllowed = "wav, flac, ogg, opus, aiff, au, caf, w64 or mp3";

std::span<const ContainerInfo> Containers() noexcept { return kContainers; }

// Indexes without a check, so a new Container needs its row at the same position as its
// enumerator.
const ContainerInfo& InfoOf(Container container) noexcept { return kContainers[static_cast<std::size_t>(container)]; }

// Dividing by 2000 covers both the hundredths and the 20 of the decibel formula: -600 gives
// 10^-0.3, about 0.501.
double Decibels::Factor() const { return std::pow(10.0, hundredths / 2000.0); }

std::string Decibels::Text() const {
  const int magnitude = std::abs(hundredths);
  // The sign is written on its own because the whole part can be zero: -25 has 25 / 100 = 0 and
  // must still read "-0.25".
  std::string text = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100);
  if (magnitude % 100 != 0) {
    // The padding zero keeps 5 hundredths as ".05". One trailing zero at most can follow, as the
    // remainder is not 0, so 150 becomes "1.50" and then "1.5".
    text += "." + std::string(magnitude % 100 < 10 ? "0" : "") + std::to_string(magnitude % 100);
    if (text.back() == '0') text.pop_back();
  }
  return text;
}

namespace {

// Whole digits with up to `decimals` after a point, scaled by 10^decimals;
// nothing for another spelling or more than 12 whole digits.
std::optional<long long> ScaledDecimal(std::string_view text, int decimals) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // ".5" passes with an empty whole part, while "", "." and "5." do not. Signs fail the digit
  // test, so the result is zero or more.
  if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction) ||
      fraction.size() > static_cast<std::size_t>(decimals) || (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  // Leading zeros do not count towards the 12 digits. The limit keeps the value below 10^12, and
  // six decimals more stay below 10^18, which fits a long long.
  const std::size_t firstDigit = whole.find_first_not_of('0');
  if (firstDigit != std::string_view::npos && whole.size() - firstDigit > 12) return std::nullopt;
  long long value = 0;
  for (const char c : whole) value = value * 10 + (c - '0');
  // Missing decimals count as zeros, so "0.25" with six decimals becomes 250000.
  for (int k = 0; k < decimals; ++k) {
    value = value * 10 + (static_cast<std::size_t>(k) < fraction.size() ? fraction[static_cast<std::size_t>(k)] - '0' : 0);
  }
  return value;
}

// The reverse of ScaledDecimal, without trailing zeros: 2500 with three decimals gives "2.5", and
// 2000 gives "2". Expects a value of zero or more, since a minus sign would also turn up in the
// remainder.
std::string FixedText(long long value, int decimals) {
  long long scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  std::string text = std::to_string(value / scale);
  std::string fraction = std::to_string(value % scale);
  // Restores the zeros that to_string drops from the front: 50000 with six decimals is "050000",
  // then "05", so the text is "0.05" and not "0.5".
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

// `perUnit` is the number of microseconds in one unit, and `decimals` must make the last decimal
// worth one microsecond, because FixedText prints the microsecond bounds with that same count. A
// low bound of 250 ms thus reads "0.25" in seconds and "250" in ms.
Duration ParseDuration(std::string_view option, std::string_view text, int decimals, long long perUnit,
                       long long lowMs, long long highMs, const char* unit) {
  const std::string allowed =
      FixedText(lowMs * 1000, decimals) + ".." + FixedText(highMs * 1000, decimals) + " " + unit;
  const std::optional<long long> scaled = ScaledDecimal(text, decimals);
  if (!scaled) {
    throw UsageError(UsageKind::BadValue, std::string(option), std::string(text),
                     std::string(option) + ": " + QuotedArgument(text) + " is not a length in " + unit +
                     ", allowed " + allowed);
  }
  long long scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  // Both callers have perUnit equal to scale, so the factor is 1. A perUnit smaller than scale
  // would make it 0 and every length zero.
  const long long microseconds = *scaled * (perUnit / scale);
  if (microseconds < lowMs * 1000 || microseconds > highMs * 1000) {
    throw UsageError(UsageKind::BadValue, std::string(option), std::string(text),
                     std::string(option) + ": " + QuotedArgument(text) + " is out of range, allowed " + allowed);
  }
  return Duration{microseconds};
}

}  // namespace

// One integer serves both units, only the point moves: 2500 microseconds are "0.0025" seconds or
// "2.5" ms.
std::string Duration::SecondsText() const { return FixedText(microseconds, 6); }
std::string Duration::MillisecondsText() const { return FixedText(microseconds, 3); }

// The bounds are milliseconds here too, although the text is in seconds: 0.05..2 seconds is passed
// as 50 and 2000.
Duration ParseSeconds(std::string_view option, std::string_view text, long long lowMs, long long highMs) {
  return ParseDuration(option, text, 6, 1000000, lowMs, highMs, "seconds");
}

Duration ParseMilliseconds(std::string_view option, std::string_view text, long long lowMs, long long highMs) {
  return ParseDuration(option, text, 3, 1000, lowMs, highMs, "ms");
}

std::string DecibelsAllowed(int low, int high) {
  return RangeText(low, high) + " dB, whole or with up to two decimals (e.g. -6 or 1.5)";
}

Decibels ParseDecibels(std::string_view option, std::string_view text, int low, int high) {
  // Throws on every call; the Decibels return type only lets the checks below write `return
  // refuse(...)`.
  const auto refuse = [&](const char* why) -> Decibels {
    throw UsageError(UsageKind::BadValue, std::string(option), std::string(text),
                     std::string(option) + ": " + QuotedArgument(text) + " " + why + ", allowed " + DecibelsAllowed(low, high));
  };
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  // A '+' is accepted as well as a '-'. Just one sign goes, so "--6" fails the digit test.
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) rest.remove_prefix(1);
  const std::size_t point = rest.find('.');
  std::string_view whole = rest.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : rest.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Any decimal spelling of the level, "007", ".5" and "1.500" too; a point
  // with nothing after it is taken for a typing slip.
  if ((whole.empty() && fraction.empty()) || !digits(whole) || !digits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return refuse("is not a level in dB");
  }
  while (fraction.size() > 2 && fraction.back() == '0') fraction.remove_suffix(1);
  // Zeros past the second decimal are gone by now, so "1.500" passes and "1.505" is refused rather
  // than rounded.
  if (fraction.size() > 2) return refuse("is not a level in dB");
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // ".5" leaves no whole part, and std::stoi throws on an empty string.
  if (whole.empty()) whole = "0";
  // Leading zeros are already stripped, so this counts real digits. Four of them keep the sum at
  // 999999 or less, and std::stoi cannot overflow.
  if (whole.size() > 4) return refuse("is out of range");
  int hundredths = std::stoi(std::string(whole)) * 100;
  // A single decimal is tenths: "1.5" adds 5 * 10, "1.05" adds 5.
  if (!fraction.empty()) hundredths += std::stoi(std::string(fraction)) * (fraction.size() == 1 ? 10 : 1);
  // The sign comes after the fraction is added: "-1.5" is -(100 + 50) = -150, where negating the
  // whole part first would give -50.
  if (negative) hundredths = -hundredths;
  if (hundredths < low * 100 || hundredths > high * 100) return refuse("is out of range");
  return Decibels{hundredths};
}

std::string RangeText(long long low, long long high) { return std::to_string(low) + ".." + std::to_string(high); }

// The range is that of the indexes, 0 to size - 1, so the list needs at least one name.
std::string ListAllowed(std::span<const std::string_view> names) {
  std::string text = RangeText(0, static_cast<long long>(names.size()) - 1) + " or one of";
  for (std::size_t k = 0; k < names.size(); ++k) text += (k == 0 ? " \"" : ", \"") + std::string(names[k]) + "\"";
  return text;
}

std::string TemplatesAllowed() {
  std::string text = "a caption, button name or ASCII name:";
  for (std::size_t k = 0; k < render::kSoundTemplates.size(); ++k) {
    const render::SoundTemplate& t = render::kSoundTemplates[k];
    text += (k == 0 ? " " : ", ") + std::string(t.caption) + " (" + std::string(t.button) + ", " + std::string(t.ascii) +
            ")";
  }
  return text;
}

std::string SeedRange() { return "0.." + std::to_string(std::numeric_limits<std::uint64_t>::max()); }

long long ParseInRange(std::string_view option, std::string_view text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  const std::string allowed = "allowed " + RangeText(low, high);
  // On overflow std::from_chars still moves past all the digits, so a number with too many digits
  // goes on to the range message, while "12x" stops early and is refused here.
  if (text.empty() || stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw UsageError(UsageKind::BadValue, std::string(option), std::string(text),
                     std::string(option) + ": " + QuotedArgument(text) + " is not a whole number, " + allowed);
  }
  // The error is tested again because an overflow leaves `value` at 0, which may lie within
  // low..high.
  if (error == std::errc::result_out_of_range || value < low || value > high) {
    throw UsageError(UsageKind::BadValue, std::string(option), std::string(text),
                     std::string(option) + ": " + QuotedArgument(text) + " is out of range, " + allowed);
  }
  return value;
}

// Reading into an unsigned type refuses "-1" instead of wrapping it. Unlike ParseInRange, an
// overflow gets the same message as a misspelling.
std::uint64_t ParseSeed(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || stop != end || error != std::errc()) {
    throw UsageError(UsageKind::BadValue, "--seed", std::string(text), "--seed: " + QuotedArgument(text) + " is not an unsigned 64-bit number, allowed " + SeedRange());
  }
  return value;
}

OutputFormat ParseFormat(std::string_view text) {
  const auto refuse = [&](const char* why) -> OutputFormat {
    throw UsageError(UsageKind::BadValue, "--format", std::string(text), "--format: " + QuotedArgument(text) + " " + why + ", allowed " + std::string(kFormatAllowed));
  };
  const std::vector<std::string_view> fields = CommaFields(text);
  if (fields.size() != 3) return refuse("is not three fields");
  OutputFormat format;
  const std::optional<int> rate = WholeField(fields[0]);
  // WholeField gives nullopt both for a misspelling and for an overflow. A field of digits alone
  // can only have overflowed, so it falls through to the range message below.
  if (!rate && (fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string_view::npos)) {
    return refuse("has a rate that is not a whole number");
  }
  if (!rate || *rate < 8000 || *rate > 192000) return refuse("has a rate out of range");
  format.rate = *rate;
  // Only the spelling with the letter is 32 bits wide; a plain "32" is refused.
  if (fields[1] == "32f" || fields[1] == "32F") {
    format.bits = 32;
    format.isFloat = true;
  } else if (fields[1] == "8" || fields[1] == "16" || fields[1] == "24") {
    // The field has just matched one of three literals, so the optional holds a value.
    format.bits = *WholeField(fields[1]);
  } else {
    return refuse("has no such width");
  }
  const std::optional<int> channels = WholeField(fields[2]);
  if (!channels || (*channels != 1 && *channels != 2)) return refuse("has no such channel count");
  format.channels = *channels;
  return format;
}

// Compares with the table's names, not its extensions: "aif" and "oga" are refused here, though
// ContainerOf knows them as file extensions.
Container ParseContainer(std::string_view text) {
  for (const ContainerInfo& info : kContainers) {
    if (SameIgnoringAsciiCase(text, info.name)) return info.container;
  }
  throw UsageError(UsageKind::BadValue, "--container", std::string(text), "--container: " + QuotedArgument(text) +
                   " is not a container, allowed wav, flac, ogg (Vorbis), opus, aiff, au, caf, w64 or mp3");
}

// Only the last part of the path counts, so "take.1/out" has no extension. Neither has a name
// whose only dot comes first, such as ".flac".
std::string ExtensionOf(std::string_view output) { return std::filesystem::path(output).extension().string(); }

std::optional<Container> ContainerOf(std::string_view output) {
  const std::string extension = ExtensionOf(output);
  if (extension.size() <= 1) return Container::Wav;  // "x" or "x."
  for (const ContainerInfo& info : kContainers) {
    for (const std::string_view known : info.extensions) {
      // The size check above leaves at least one character after the dot that substr(1) drops.
      if (SameIgnoringAsciiCase(std::string_view(extension).substr(1), known)) return info.container;
    }
  }
  return std::nullopt;
}

std::string_view ContainerExtension(Container container) noexcept { return InfoOf(container).name; }

void CheckContainerHolds(Container container, int rate, int bits, bool isFloat) {
  const ContainerInfo& info = InfoOf(container);
  // Floating point counts as 32 bits, so 32f exceeds FLAC's 24. Lossy containers skip the test,
  // since the width does not apply to them.
  if (!info.lossy && (isFloat ? 32 : bits) > info.maxBits) {
    throw UsageError(UsageKind::Combination, "--container", std::string(info.name), "--container " + std::string(info.name) +
                     " holds 8, 16 or 24 bits, not 32f; choose another width with --format");
  }
  // A FLAC frame header holds a rate above 65535 Hz only in tens of hertz.
  if (container == Container::Flac && rate > 65535 && rate % 10 != 0) {
    throw UsageError("--container flac holds rates up to 65535 Hz and multiples of 10 Hz above, not " +
                     std::to_string(rate) + "; choose one with --format");
  }
  // An empty list means any rate, so it must not be searched. 44100 is refused for Opus and
  // accepted for MP3.
  if (!info.rates.empty() && std::find(info.rates.begin(), info.rates.end(), rate) == info.rates.end()) {
    throw UsageError(UsageKind::Combination, "--container", std::string(info.name), "--container " + std::string(info.name) + " holds " + RatesText(info.rates) + " Hz, not " +
                     std::to_string(rate) + "; choose one with --format");
  }
}

}  // namespace kivora::recipe
