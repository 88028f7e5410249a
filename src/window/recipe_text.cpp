/*
 * Converts between recipe text and sound settings for the clipboard and for links. Incoming text
 * is checked for length, trimmed, checked for being empty or several lines, and then parsed; a
 * link is percent-decoded first. Parse errors arrive as UsageError and are turned into a sentence
 * here, so a ReadRecipe carries either params or a refusal. Going out, WriteLinkRecipe produces
 * the short fragment that ReadLinkRecipe accepts, while CopiedRecipe leaves the formatting to the
 * recipe layer.
 */
#include "window/recipe_text.h"

#include <string>
#include <vector>

#include "io/shown_text.h"
#include "recipe/errors.h"
#include "recipe/recipe.h"
#include "render/catalog.h"

namespace kivora::window {

namespace {

// The 64 KB in this and the next message is plain text and does not follow recipe::kLongestRecipe
// by itself. Link reasons are appended to kLinkRefused, so each has to be a complete sentence.
constexpr std::string_view kTooLong = "クリップボードの文字が長すぎます。レシピは 64 KB までの一行です。";
constexpr std::string_view kLinkTooLong = "リンクが長すぎます。レシピは 64 KB までの一行です。";
constexpr std::string_view kEmptyPaste =
    "クリップボードにレシピがありません。「レシピをコピー」でコピーした行を貼り付けてください。";
constexpr std::string_view kManyLines = "クリップボードに何行もあります。レシピは一行だけ貼り付けてください。";
constexpr std::string_view kPasteRefused = "レシピを貼り付けられません。";
constexpr std::string_view kLinkRefused = "リンクのレシピを読めません。初めの設定のままにしました。";
constexpr std::string_view kLinkManyLines = "リンクに何行もあります。レシピは一行だけです。";
constexpr std::string_view kExportLeftAside =
    "リンクの書き出しの設定（--format、--container、--gain、--norm）はここでは使わず、音の設定だけを読みました。";

// "%1" and "%2" in `pattern` replaced by `first` and `second`.
std::string Fill(std::string_view pattern, std::string_view first, std::string_view second = {}) {
  // One pass over the pattern, and inserted text is never scanned again: a refused value that
  // itself reads "%1" is shown as typed. A marker may occur more than once, and a '%' before
  // anything but 1 or 2 is copied.
  std::string out;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern[at] == '%' && at + 1 < pattern.size() && (pattern[at + 1] == '1' || pattern[at + 1] == '2')) {
      out += pattern[at + 1] == '1' ? first : second;
      ++at;
    } else {
      out += pattern[at];
    }
  }
  return out;
}

// What is wrong and how to put it right, from what the recipe layer says
// went wrong. Option names stay as they are written.
std::string RefusalSentence(const recipe::UsageError& error) {
  using recipe::UsageKind;
  // Cut as kivora-render cuts them, so a pasted megabyte makes no box wider
  // than the screen.
  const std::string option = io::ShownText(error.option());
  const std::string value = io::ShownText(error.value());
  switch (error.kind()) {
    case UsageKind::UnknownOption:
      return Fill("「%1」という設定はありません。設定の名前を確かめてください。", option);
    case UsageKind::AmbiguousOption:
      return Fill("「%1」がどの設定か決まりません。設定の名前を略さずに書いてください。", option);
    case UsageKind::Operand:
      return Fill("「%1」は設定ではありません。設定は「--waveform Saw」のように、名前に値を続けて書きます。",
                  value);
    case UsageKind::MissingValue:
      return Fill("「%1」に値がありません。「%1」のあとに値を書いてください。", option);
    case UsageKind::UnwantedValue:
      return Fill("「%1」は値を取りません。「=」からあとを消してください。", option);
    case UsageKind::BadValue:
      return Fill("「%1」の値「%2」は使えません。使える値に直してください。", option, value);
    case UsageKind::OpenQuote:
      return "引用符か「\\」が閉じていません。行の終わりまでに閉じてください。";
    case UsageKind::NotInRecipe:
      return Fill("「%1」はレシピに入れられません。レシピから「%1」を消してください。", option);
    case UsageKind::Combination:
      break;
  }
  // Combination leaves the switch to get here, and so would a kind that has no case.
  return Fill("「%1」はこのレシピとは組み合わせられません。「%1」を消すか変えてください。", option);
}

// Throws UsageError.
recipe::Recipe ParseLine(std::string_view line) { return recipe::ParseNamedRecipe(line); }

// The -1 for anything else is what DecodeFragment tests before it combines two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' not followed by two hex digits stays as it is, as browsers leave it.
std::string DecodeFragment(std::string_view fragment) {
  std::string out;
  for (std::size_t at = 0; at < fragment.size(); ++at) {
    const char c = fragment[at];
    // Tested on the raw character, so an escaped plus, "%2B", still comes out as '+' and not as a
    // space.
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && at + 2 < fragment.size() && HexDigit(fragment[at + 1]) >= 0 &&
               HexDigit(fragment[at + 2]) >= 0) {
      // "%2D" gives 2 * 16 + 13 = 45, a hyphen. Characters of several bytes are escaped byte by
      // byte and come together again in `out`, which is why blanks can be trimmed only after
      // decoding.
      out += static_cast<char>(HexDigit(fragment[at + 1]) * 16 + HexDigit(fragment[at + 2]));
      at += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Blanks as the desktop's clipboard text counts them: ASCII white space,
// NEL, and every Unicode space and line or paragraph separator (the
// ideographic space a Japanese editor leaves among them).
constexpr std::string_view kWideBlanks[] = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

// Returns the length in bytes of one blank, or 0, which ends the loop in TrimBlanks. The wide
// blanks take more than one byte, so removing a fixed single byte would leave a broken character
// behind.
std::size_t BlankAtFront(std::string_view text) {
  if (text.empty()) return 0;
  const char c = text.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view blank : kWideBlanks) {
    if (text.starts_with(blank)) return blank.size();
  }
  return 0;
}

std::size_t BlankAtBack(std::string_view text) {
  if (text.empty()) return 0;
  const char c = text.back();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view blank : kWideBlanks) {
    if (text.ends_with(blank)) return blank.size();
  }
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  while (const std::size_t n = BlankAtFront(text)) text.remove_prefix(n);
  while (const std::size_t n = BlankAtBack(text)) text.remove_suffix(n);
  // Still a view into the caller's text, so that text must outlive the result.
  return text;
}

}  // namespace

ReadRecipe ReadPastedRecipe(std::string_view text) {
  ReadRecipe read;
  // Refused before it is read or quoted: a pasted megabyte would hold the
  // window for seconds.
  if (text.size() > recipe::kLongestRecipe) {
    read.refusal = kTooLong;
    return read;
  }
  // Trimming comes before the newline test so that the line break at the end of a copied line does
  // not count as a second line.
  text = TrimBlanks(text);
  if (text.empty()) {
    read.refusal = kEmptyPaste;
  } else if (text.find('\n') != std::string_view::npos) {
    read.refusal = kManyLines;
  } else {
    try {
      // Assigned only once parsing has returned, so after a UsageError params stays empty. Other
      // exceptions pass through to the caller.
      read.params = ParseLine(text).params;
    } catch (const recipe::UsageError& error) {
      read.refusal = std::string(kPasteRefused) + RefusalSentence(error);
    }
  }
  return read;
}

ReadRecipe ReadLinkRecipe(std::string_view fragment) {
  if (fragment.starts_with('#')) fragment.remove_prefix(1);
  ReadRecipe read;
  // An escape shrinks three characters to one byte, so a fragment over three times the limit must
  // decode to more than the limit and is refused before any decoding. Text with few escapes can
  // pass this and still be too long, which the second check on the decoded line catches.
  if (fragment.size() > 3 * recipe::kLongestRecipe) {
    read.refusal = std::string(kLinkRefused) + std::string(kLinkTooLong);
    return read;
  }
  const std::string decoded = DecodeFragment(fragment);
  const std::string_view line = TrimBlanks(decoded);
  if (line.size() > recipe::kLongestRecipe) {
    read.refusal = std::string(kLinkRefused) + std::string(kLinkTooLong);
    return read;
  }
  if (line.empty()) {
    // Unlike an empty paste, an empty link is valid: it is what WriteLinkRecipe gives for the
    // default settings.
    read.params = render::SoundParameters{};
    return read;
  }
  if (line.find('\n') != std::string_view::npos) {
    read.refusal = std::string(kLinkRefused) + std::string(kLinkManyLines);
    return read;
  }
  try {
    const recipe::Recipe taken = ParseLine(line);
    read.params = taken.params;
    // Export options do not refuse the link. The sound settings are already taken, and the note
    // tells the user what was ignored.
    if (taken.format || taken.container || taken.gain || taken.norm) read.note = kExportLeftAside;
  } catch (const recipe::UsageError& error) {
    read.refusal = std::string(kLinkRefused) + RefusalSentence(error);
  }
  return read;
}

std::string WriteLinkRecipe(const render::SoundParameters& p) {
  const render::SoundParameters d;
  std::vector<std::string> words;
  const auto list = [&](const char* name, std::string_view ascii) {
    words.emplace_back(name);
    words.emplace_back(ascii);
  };
  // at() throws std::out_of_range if the setting does not index the catalog, rather than writing a
  // wrong name into the link.
  if (p.waveform != d.waveform) list("--waveform", render::kWaveforms.at(static_cast<std::size_t>(p.waveform)).ascii);
  if (p.envelope != d.envelope) list("--envelope", render::kEnvelopes.at(static_cast<std::size_t>(p.envelope)).ascii);
  if (p.pitchMode != d.pitchMode) {
    list("--pitch-mode", render::kPitchModes.at(static_cast<std::size_t>(p.pitchMode)).ascii);
  }
  if (p.waveVariation) words.emplace_back("--wave-variation");
  if (p.bigChange) words.emplace_back("--big-change");
  if (p.bpo) words.emplace_back("--bpo");
  if (p.vcf) words.emplace_back("--vcf");
  if (p.resonance) words.emplace_back("--resonance");
  if (p.pitch != d.pitch) list("--pitch", std::to_string(p.pitch));
  if (p.vcfLevel != d.vcfLevel) list("--vcf-level", std::to_string(p.vcfLevel));
  std::string out;
  // Words are joined without escaping, which works because they are option names, ASCII list names
  // and decimal numbers. With only VCF on and a non-default pitch of 440, the result is
  // "--vcf+--pitch+440", and decoding turns each '+' back into a space.
  for (const std::string& word : words) out += (out.empty() ? "" : "+") + word;
  return out;
}

std::string CopiedRecipe(const render::SoundParameters& params) {
  recipe::Recipe current;
  current.params = params;
  return recipe::FormatRecipe(current);
}

}  // namespace kivora::window
