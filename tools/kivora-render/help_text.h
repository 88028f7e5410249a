// What --help, --version and --list print.
#pragma once

#include <string>

namespace kivora::cli {

std::string HelpText();
std::string VersionText();
std::string ListText();

}  // namespace kivora::cli
