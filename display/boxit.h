// A framed box on both screens, with a title and a shadow read from the
// local screen.
#pragma once

#include <cstdint>
#include <string>

#include "session/door.h"

namespace gabline {

void BoxIt(Door& door, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t style,
           int16_t frameFore, int16_t frameBack, int16_t fillFore, int16_t fillBack,
           int16_t fillChar, int16_t shadow, std::string& title, int16_t titleFore,
           int16_t titleBack);

}  // namespace gabline
