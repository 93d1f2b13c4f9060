// Start-up's reading of the sysop's settings (GABLINE.INI in the door
// directory): once, after the drop file gave the node number, so that every
// complaint reaches the sysop log under this node.
#pragma once

#include "door/door.h"

namespace gabline {

// Fills door.sysop and puts the settings that replace door-wide ones in
// place (the inactivity limit). Every complaint goes to the sysop log.
void LoadSysopSettings(Door& door);

}  // namespace gabline
