#pragma once

// The backend with no platform: the core's classes over nothing, for the
// core's own rows, which read what the platform was asked (see Backend.cpp).

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/core/Controls.h"

namespace headless {

// What the platform was asked to do that a rule decides: "select all of Die1".
std::vector<std::string>& Log();
// The control with the focus, as the platform would know it.
TWinControl*& FocusedControl();
// The platform gives control the focus, for this cause.
void Focus(TWinControl& control, TFocusCause cause);
// A caption's width in the font of this screen: 6 pixels a character.
std::int32_t CaptionWidth(const std::string& caption);
// Whether a focused box would call up an on-screen keyboard (a touch screen).
bool& OnScreenKeyboard();

}  // namespace headless
