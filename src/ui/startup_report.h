// The reason behind the start-up failure box, for whoever reads standard
// error: the box only says that there is no sound, not why.
#pragma once

#include <ostream>
#include <string_view>

namespace kivora::ui {

// One line: the program's name, what failed and the device's reason.
void WriteStartupFailure(std::ostream& out, std::string_view reason);

}  // namespace kivora::ui
