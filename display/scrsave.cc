/*
 * Hands the save to ScreenCopy, passing page and snow check unchanged.
 */
#include "display/scrsave.h"

#include "terminal/video.h"

namespace gabline {

void ScrSave(Door& door, ScreenBuffer& buffer, int16_t page, int16_t noSnowCheck) {
  ScreenCopy(door.local, buffer, page, noSnowCheck);
}

}  // namespace gabline
