/*
 * Fixed tables describe the controls, slider settings and separator lines of two windows, and four
 * accessors hand them out as read-only spans. Rows refer to each other by name: a control names
 * its container, and a slider's settings row names its control row. The tables are built at
 * compile time and hold no mutable state, so the accessors can be called in any order, even during
 * static initialisation. Row order carries meaning, because a container precedes its contents.
 */
#include "window/layout.h"

#include <array>

#include "window/texts.h"
#include "window/window_model.h"

namespace kivora::window {

namespace {

using K = ControlKind;

// Positions add up through nested containers: Check4 lies at 120 + 0 + 120 = 240 twips from the
// window's left and 960 + 1200 + 240 = 2400 from its top, or pixel (16, 160). Keep values
// multiples of 15, since the conversion to pixels drops any remainder. Template buttons pair with
// templates by order, not by the number in their names, which skips from Command8 to Command10 and
// then to Command14. They stand 960 twips apart across and 600 down, which leaves 105 twips, or 7
// pixels, between neighbours.
constexpr std::array kForm1 = std::to_array<ControlLayout>({
    {"cmdPlay", "", K::PushButton, kPlayCaption, 240, 120, 1185, 420},
    {"Combo1", "", K::ListBox, "", 1560, 120, 3255, 300},
    {"HScroll1", "", K::ScrollBar, "", 240, 600, 4455, 255},
    {"Label1", "", K::Label, "", 4680, 600, 975, 255},
    {"Frame1", "", K::Frame, kFrame1Caption, 120, 960, 5535, 4815},
    {"Frame5", "", K::Frame, kFrame5Caption, 5760, 120, 3255, 2055},
    {"Frame7", "", K::Frame, kFrame7Caption, 5640, 2160, 3375, 1575},
    {"Frame6", "", K::Frame, "", 5640, 3600, 3375, 2175},
    {"Command9", "", K::SaveButton, kSaveCaption, 5760, 5880, 3255, 1455},
    {"Combo2", "Frame1", K::ListBox, "", 120, 240, 5295, 300},
    {"Combo3", "Frame1", K::ListBox, "", 120, 600, 5295, 300},
    {"Check1", "Frame1", K::CheckBox, kCheck1Caption, 120, 960, 5295, 255},
    // Check2 and Check3 lie on top of Check1's right part.
    {"Check2", "Frame1", K::CheckBox, kCheck2Caption, 1560, 960, 1815, 255},
    {"Check3", "Frame1", K::CheckBox, kCheck3Caption, 3360, 960, 2055, 255},
    {"Frame4", "Frame1", K::Frame, kFrame4Caption, 0, 1200, 5535, 1215},
    {"Frame2", "Frame1", K::Frame, kFrame2Caption, 120, 2640, 5415, 2175},
    {"Check4", "Frame4", K::CheckBox, kCheck4Caption, 120, 240, 1455, 255},
    {"HScroll2", "Frame4", K::ScrollBar, "", 1560, 240, 3855, 255},
    {"Check5", "Frame4", K::CheckBox, kCheck5Caption, 120, 600, 5295, 255},
    {"Picture1", "Frame5", K::Picture, "", 120, 240, 3015, 1695},
    {"Command21", "Frame7", K::PushButton, kAboutButtonCaption, 120, 240, 3135, 375},
    // Never shown; the start-up reaches them from code only.
    {"cmdStop", "", K::PushButton, kStopCaption, 0, 0, 1185, 420},
    {"cmdLoad", "", K::PushButton, kLoadCaption, 0, 0, 1185, 420},
    {"lblTitle", "", K::Label, kTitleLabelText, 0, 0, 1185, 255},
    // The template buttons, in the order of the template table: fifteen in a
    // grid of three rows and five columns, four in the captionless frame.
    {"Command1", "Frame2", K::TemplateButton, "", 120, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command2", "Frame2", K::TemplateButton, "", 1080, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command3", "Frame2", K::TemplateButton, "", 2040, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command4", "Frame2", K::TemplateButton, "", 3000, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command5", "Frame2", K::TemplateButton, "", 3960, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command6", "Frame2", K::TemplateButton, "", 120, 840, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command7", "Frame2", K::TemplateButton, "", 1080, 840, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command8", "Frame2", K::TemplateButton, "", 2040, 840, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command10", "Frame2", K::TemplateButton, "", 3000, 840, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command14", "Frame2", K::TemplateButton, "", 3960, 840, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command15", "Frame2", K::TemplateButton, "", 120, 1440, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command16", "Frame2", K::TemplateButton, "", 1080, 1440, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command17", "Frame2", K::TemplateButton, "", 2040, 1440, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command18", "Frame2", K::TemplateButton, "", 3000, 1440, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command19", "Frame2", K::TemplateButton, "", 3960, 1440, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command20", "Frame6", K::TemplateButton, "", 120, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command22", "Frame6", K::TemplateButton, "", 1080, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command23", "Frame6", K::TemplateButton, "", 2040, 240, kTemplateButtonWidth, kTemplateButtonHeight},
    {"Command24", "Frame6", K::TemplateButton, "", 120, 840, kTemplateButtonWidth, kTemplateButtonHeight},
});

// Every row has an empty parent, so these positions count directly from the window's corner. The
// name lblTitle also occurs in the main window's table, so a lookup by name must stay within one
// table.
constexpr std::array kAbout = std::to_array<ControlLayout>({
    {"picIcon", "", K::Picture, "", 240, 240, 540, 540},
    {"lblTitle", "", K::Label, "", 1050, 240, 3885, 480},
    {"lblVersion", "", K::Label, "", 1050, 780, 3885, 225},
    {"lblDescription", "", K::Label, kDescriptionDesignText, 1050, 1125, 3885, 1170},
    {"lblDisclaimer", "", K::Label, kDisclaimerText, 255, 2625, 3870, 825},
    {"cmdOK", "", K::PushButton, kOkCaption, 4245, 2625, 1380, 345},
    {"cmdSysInfo", "", K::PushButton, kSysInfoCaption, 4260, 3075, 1380, 345},
});

// The numbers are matched by position, and all are plain integers: minimum, maximum, small step,
// large step, start. Swapping two would still compile.
constexpr std::array kScrollBars = std::to_array<ScrollBarSettings>({
    {"HScroll1", kPitchRange.minimum, kPitchRange.maximum, kPitchRange.smallChange, kPitchRange.largeChange,
     kPitchRange.start},
    {"HScroll2", kVcfRange.minimum, kVcfRange.maximum, kVcfRange.smallChange, kVcfRange.largeChange, kVcfRange.start},
});

// The heights 2445 and 2460 become pixel rows 163 and 164, so the lines start one pixel apart. The
// right end, 5654, is no multiple of 15 and is cut down to pixel 376.
constexpr std::array kAboutLines = std::to_array<SeparatorLine>({
    {"Line1(1)", 90, 2445, 5654, 2445, 128, 128, 128, 1},
    {"Line1(0)", 105, 2460, 5654, 2460, 255, 255, 255, 2},
});

}  // namespace

// The span borrows a table that lives as long as the program, so callers may keep it without
// copying; its length follows the rows.
std::span<const ControlLayout> Form1Layout() { return kForm1; }
std::span<const ControlLayout> AboutLayout() { return kAbout; }
std::span<const ScrollBarSettings> Form1ScrollBars() { return kScrollBars; }
std::span<const SeparatorLine> AboutLines() { return kAboutLines; }

}  // namespace kivora::window
