// Internal to platform/: the main window of the program running in another process, reached
// through the instance channel. FindWindowW makes a proxy window for it.
#pragma once

#include <string_view>

// Whether another process holds the instance lock of this window class.
bool IsForeignInstanceRunning(std::u16string_view className);
// Sends "show" or "close" to it; answers whether it was delivered.
bool SendForeignInstanceRequest(std::u16string_view className, std::string_view request);
