// The fixed table of system colours: the classic light-grey 3-D look.
//
// Every program and every test sees the same colours. Indices and values:
//
//   0  ScrollBar                0x00C0C0C0   16 ButtonShadow             0x00808080
//   1  Background (desktop)     0x00808000   17 GrayText                 0x00808080
//   2  ActiveCaption            0x00800000   18 ButtonText               0x00000000
//   3  InactiveCaption          0x00808080   19 InactiveCaptionText      0x00C0C0C0
//   4  Menu                     0x00C0C0C0   20 ButtonHighlight          0x00FFFFFF
//   5  Window                   0x00FFFFFF   21 DarkShadow3D             0x00000000
//   6  WindowFrame              0x00000000   22 Light3D                  0x00DFDFDF
//   7  MenuText                 0x00000000   23 InfoText                 0x00000000
//   8  WindowText               0x00000000   24 InfoBackground           0x00E1FFFF
//   9  CaptionText              0x00FFFFFF   25 (unused)                 0x00C0C0C0
//   10 ActiveBorder             0x00C0C0C0   26 HotLight                 0x00FF0000
//   11 InactiveBorder           0x00C0C0C0   27 GradientActiveCaption    0x00D08410
//   12 AppWorkspace             0x00808080   28 GradientInactiveCaption  0x00B5B5B5
//   13 Highlight                0x00800000   29 MenuHighlight            0x00800000
//   14 HighlightText            0x00FFFFFF   30 MenuBar                  0x00C0C0C0
//   15 ButtonFace               0x00C0C0C0
//
// Values are 0x00BBGGRR. The button face is the classic 0x00C0C0C0 grey (not the lighter
// 0x00F0F0F0 of later looks); highlights are navy with white text; tooltips are pale yellow.
#pragma once

#include "platform/types.h"

namespace korvel::platform::gfx {

enum class SystemColor : int {
    ScrollBar = 0,
    Background = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

inline constexpr int kSystemColorCount = 31;

// The colour of a system colour index; 0 (black) for an index outside 0..30.
ColorRef system_color(int index);
inline ColorRef system_color(SystemColor c) {
    return system_color(static_cast<int>(c));
}

} // namespace korvel::platform::gfx
