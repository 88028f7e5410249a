/*
 * Writes the device's failure reason as one line, flushed at once by std::endl.
 */
#include "ui/startup_report.h"

namespace kivora::ui {

void WriteStartupFailure(std::ostream& out, std::string_view reason) {
  out << "kivora: cannot create the primary sound device: " << reason << std::endl;
}

}  // namespace kivora::ui
