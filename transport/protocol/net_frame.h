// The text frame in which a message travels: "<g44>" type ("<p>" chunk text "</p>")* "</g44>".
// No length field and no escaping: a chunk's bytes after its first zero never reach the wire, and
// its text cannot hold "</p>". The priority is not sent.
#pragma once

#include "transport/model/net_message.h"

#include <cstdint>
#include <string>
#include <string_view>

// An upper bound of the frame's length, without the terminating zero.
std::uint32_t GetFrameLength(const NetMessage& message);
// Writes the frame and a terminating zero; returns the length without the zero, or 0 (writing
// nothing) when it would not fit in maximum bytes including the zero.
std::uint32_t BuildFrame(char* output, std::uint32_t maximum, const NetMessage& message);
std::string BuildFrameText(const NetMessage& message);
// Fills an empty message from one complete frame (priority 2). False, message untouched, for texts
// shorter than 11 characters or not starting with "<g44>". Never reads outside the text.
bool ParseFrame(NetMessage& message, std::string_view text);
bool ParseFrame(NetMessage& message, const char* text);
