/*
 * Maps a control's form name to the Form1Controls member that holds it, so that BuildControls can
 * fill members of different widget types in one loop.
 */
#include "ui/layout.h"

#include <utility>

namespace kivora::ui {

namespace {

using C = Form1Controls;

// A control left out here is still created, but its member stays null.
const std::array<std::pair<std::string_view, Form1Slot>, 24> kSlots{{
    {"cmdPlay", &C::cmdPlay},
    {"Combo1", &C::Combo1},
    {"HScroll1", &C::HScroll1},
    {"Label1", &C::Label1},
    {"Frame1", &C::Frame1},
    {"Frame5", &C::Frame5},
    {"Frame7", &C::Frame7},
    {"Frame6", &C::Frame6},
    {"Command9", &C::Command9},
    {"Combo2", &C::Combo2},
    {"Combo3", &C::Combo3},
    {"Check1", &C::Check1},
    {"Check2", &C::Check2},
    {"Check3", &C::Check3},
    {"Frame4", &C::Frame4},
    {"Frame2", &C::Frame2},
    {"Check4", &C::Check4},
    {"HScroll2", &C::HScroll2},
    {"Check5", &C::Check5},
    {"Picture1", &C::Picture1},
    {"Command21", &C::Command21},
    {"cmdStop", &C::cmdStop},
    {"cmdLoad", &C::cmdLoad},
    {"lblTitle", &C::lblTitle},
}};

}  // namespace

Form1Slot Form1SlotOf(std::string_view name) {
  for (const auto& [control, slot] : kSlots) {
    if (control == name) return slot;
  }
  // The variant's first alternative, std::monostate, which BuildControls skips without storing the
  // widget in a member.
  return {};
}

}  // namespace kivora::ui
