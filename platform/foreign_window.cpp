/*
 * Each call builds its own channel object for the window class, then asks whether it is held or
 * sends a request through it.
 */
#include "platform/foreign_window.h"

#include "platform/instance_channel.h"

bool IsForeignInstanceRunning(std::u16string_view className)
{
    const CInstanceChannel channel(className);
    return channel.IsHeld();
}

bool SendForeignInstanceRequest(std::u16string_view className, std::string_view request)
{
    const CInstanceChannel channel(className);
    // Any text other than "close" goes out as Show.
    return channel.Send(request == "close" ? EInstanceRequest::Close : EInstanceRequest::Show);
}
