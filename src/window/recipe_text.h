// Recipe lines coming in and going out of the window: what a paste takes,
// what a `#recipe` link holds, and the short link the page writes. A
// refusal says, in the window's language, which word is wrong and how to
// put it right.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/sound_parameters.h"

namespace kivora::window {

struct ReadRecipe {
  std::optional<render::SoundParameters> params;  // none when refused
  std::string refusal;                            // the whole message when refused
  std::string note;  // taken, with something left aside (a link's export options)
};

// A pasted text, already trimmed of blanks at its ends. A line of a recipes
// file ("random-7-4.wav: --waveform ...") names its file first; that name
// goes. Export options and the seed are taken and left to kivora-render.
ReadRecipe ReadPastedRecipe(std::string_view text);

// A link's fragment, with or without its '#': percent escapes and '+' for a
// space, then whatever a paste takes.
ReadRecipe ReadLinkRecipe(std::string_view fragment);

// The fragment (without '#') for `params`: only what differs from the
// default settings, lists by their ASCII names, '+' between words. Empty for
// the default settings.
std::string WriteLinkRecipe(const render::SoundParameters& params);

// The recipe line the window copies: kivora-render --describe's.
std::string CopiedRecipe(const render::SoundParameters& params);

}  // namespace kivora::window
