// A file the sysop's view creates in the door directory (the banned names,
// GABLINE.INI) gets the directory's owner and group, so that the nodes,
// which run as the door's account, read it as they read its neighbours,
// also when the view ran as root.
#pragma once

#include <string>

#include "sys/status.h"

namespace gabline {

// Gives `path` the owner and group of `like`; success when it has them
// already. The status names the file and the reason when it cannot.
Status GiveOwnerOf(const std::string& path, const std::string& like);

}  // namespace gabline
