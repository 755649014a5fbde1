#include "platform/foreign_window.h"

// FIXME: answer through the instance channel (platform/instance_channel.h) once it is in.
bool IsForeignInstanceRunning(std::u16string_view) { return false; }

bool SendForeignInstanceRequest(std::u16string_view, std::string_view) { return false; }
