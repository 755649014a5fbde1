// Reads a whole device file for the sound sources.
#pragma once

#include "platform/base/types.h"

#include <vector>

// False for a file that is missing, empty or cannot be read whole.
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>* bytes);
