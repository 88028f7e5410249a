// The window's own texts live in the window model; the Qt side takes them
// as QStrings.
#pragma once

#include <QString>
#include <string_view>

#include "window/texts.h"

namespace kivora::ui {

using namespace window::texts;

// The size is passed along because a string_view need not end in a null byte. The bytes must be
// UTF-8, and the QString holds its own copy, so it may outlive the view.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kivora::ui
