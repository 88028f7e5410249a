// Form1 for the keyboard and for screen readers: a Tab order that follows
// the eye, and for every control a name in the window's language and what
// a reader needs beyond it: a list's entry, the pitch with its unit, what a
// template sets, the preview box's drawing in words. The controls are found
// by their form names, so the window only has to ask once.
#pragma once

#include <QString>
#include <string_view>

#include "render/catalog.h"
#include "render/sound_parameters.h"

class QWidget;

namespace kivora::ui {

// Call once the window's controls and handlers exist: the preview's
// description follows the handlers that draw it.
void ApplyAccessibility(QWidget& form1);

// What a template sets, in words: "波形 Square、音量の変化 続く、…".
QString TemplateSettingsWords(const render::SoundTemplate& tmpl);
// Its tooltip as a sentence, then what it sets: its button's description.
QString TemplateDescription(const render::SoundTemplate& tmpl);

// The name a reader hears for a control without a caption of its own
// ("Combo1": "波形"); empty for any other.
std::string_view AccessibleNameOf(std::string_view control);
// The preview's description before anything is drawn.
std::string_view NothingDrawnWords();

// What differs from `before` in `after`, in the controls' order and words:
// "波形 Saw、ピッチ 128Hz"; empty when nothing does.
QString SettingsChangeWords(const render::SoundParameters& before, const render::SoundParameters& after);

}  // namespace kivora::ui
