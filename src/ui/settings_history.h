// The window's undo and redo live in the window model.
#pragma once

#include "window/settings_history.h"

namespace kivora::ui {
using window::SettingsHistory;
}  // namespace kivora::ui
