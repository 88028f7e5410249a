/*
 * Resolves typed names to list indexes and sound templates by comparing match keys. MatchKey
 * normalises through Nfkc and then lowers ASCII letters; both finders try their exact lookup first
 * and fall back to keys, taking the first hit in table order. The build decides who normalises:
 * utf8proc, the JavaScript host under Emscripten, or nobody, which leaves just the ASCII folding.
 */
#include "names/names.h"

#if KIVORA_NAMES_NFKC
#include <utf8proc.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include <charconv>
#include <cstdlib>
#include <memory>

#if !KIVORA_NAMES_NFKC && defined(__EMSCRIPTEN__)
// The host's own NFKC (browsers and node carry ICU's tables; the module
// carries no utf8proc). Writes at most `capacity` bytes and gives the
// length the text needs, or -1 where it is not UTF-8.
EM_JS(int, kivora_names_nfkc, (const char* text, int size, char* out, int capacity), {
  var heap = new Uint8Array(wasmMemory.buffer);
  var decoded;
  try {
    // With fatal set, malformed bytes throw instead of turning into replacement characters, which
    // is what makes the -1 below possible.
    decoded = new TextDecoder('utf-8', {fatal: true}).decode(heap.slice(text, text + size));
  } catch (notUtf8) {
    return -1;
  }
  var bytes = new TextEncoder().encode(decoded.normalize('NFKC'));
  if (bytes.length <= capacity) heap.set(bytes, out);
  return bytes.length;
});
#endif

namespace kivora::names {

namespace {

std::string Nfkc(std::string_view text) {
#if !KIVORA_NAMES_NFKC && defined(__EMSCRIPTEN__)
  // A first guess at the size: 5 bytes of text get 31. If the host needs more, it copies nothing
  // and reports the length, the buffer grows to that, and the second attempt fits.
  std::string out(text.size() * 3 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int length = kivora_names_nfkc(text.data(), static_cast<int>(text.size()), out.data(),
                                         static_cast<int>(out.size()));
    if (length < 0) return std::string(text);
    if (static_cast<std::size_t>(length) <= out.size()) {
      out.resize(static_cast<std::size_t>(length));
      return out;
    }
    out.resize(static_cast<std::size_t>(length));
  }
  return std::string(text);
#elif !KIVORA_NAMES_NFKC
  return std::string(text);
#else
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT));
  // A negative length is an error code, such as for invalid UTF-8; the text then goes on
  // unnormalised.
  if (length < 0) return std::string(text);
  // utf8proc allocates the result with malloc, so it is released with free, even if building the
  // string throws.
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
  return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
#endif
}

std::optional<int> IndexDigits(std::string_view text, int count) {
  int index = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, index);
  // The whole text must be the number: with a count of 12, "7" and "07" give 7, while "12", "-1",
  // "+7" and "7x" give nothing.
  if (text.empty() || error != std::errc() || stop != end || index < 0 || index >= count) return std::nullopt;
  return index;
}

}  // namespace

std::string MatchKey(std::string_view text) {
  std::string key = Nfkc(text);
  for (char& c : key) {
    // Running after NFKC, this also folds full-width letters, which have become ASCII by now.
    // Bytes of multi-byte characters lie outside A to Z and stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::optional<int> FindListEntry(std::string_view text, std::span<const render::ListEntry> entries) {
  const int count = static_cast<int>(entries.size());
  for (int k = 0; k < count; ++k) {
    if (entries[static_cast<std::size_t>(k)].text == text) return k;
  }
  // Digits come after the exact texts, so an entry whose text is itself a number wins over the
  // index it spells.
  if (const std::optional<int> index = IndexDigits(text, count)) return index;
  const std::string key = MatchKey(text);
  for (int k = 0; k < count; ++k) {
    const render::ListEntry& entry = entries[static_cast<std::size_t>(k)];
    if (MatchKey(entry.text) == key || MatchKey(entry.ascii) == key) return k;
  }
  return std::nullopt;
}

const render::SoundTemplate* FindTemplate(std::string_view text) {
  if (const render::SoundTemplate* exact = render::FindSoundTemplate(text)) return exact;
  const std::string key = MatchKey(text);
  for (const render::SoundTemplate& t : render::kSoundTemplates) {
    // The pointer refers into the kSoundTemplates table, so the caller must not free it.
    if (MatchKey(t.caption) == key || MatchKey(t.button) == key || MatchKey(t.ascii) == key) return &t;
  }
  return nullptr;
}

}  // namespace kivora::names
