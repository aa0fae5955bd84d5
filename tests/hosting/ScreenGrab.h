#pragma once

#include <cstdint>
#include <vector>

// The pixels of an area of the screen, as the X server shows them (native windows of a hosted
// plug-in's editor included); empty without a display.
std::vector<std::uint32_t> grabScreen (int x, int y, int width, int height);
