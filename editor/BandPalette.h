#pragma once

#include "engine/parameters/CrossoverParameters.h"

#include <array>
#include <cstdint>

namespace zenvar
{

/** The bands' colours while they are on, written 0xAARRGGBB: A red, B green, C blue, D orange.
    The editor paints with them (EditorColours) and zenvar-split's response plot draws the bands in
    them, so a picture of the responses matches the band strip. Framework-free, so that programs
    made with other JUCE modules than the plug-in's share it without compiling editor code. */
inline constexpr std::array<std::uint32_t, numBands> bandColoursArgb { 0xffd0011b, 0xff7ed321, 0xff4990e2, 0xfffe8712 };

} // namespace zenvar
