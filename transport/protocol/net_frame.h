// The text frame in which a message travels: "<g44>" type ("<p>" chunk text "</p>")* "</g44>".
// No length field and no escaping: a chunk's bytes after its first zero never reach the wire, and
// its text cannot hold "</p>". The priority is not sent.
#pragma once

#include "transport/model/net_message.h"

#include <cstdint>
#include <optional>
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

// Whether a frame cut from the stream is built as a frame is built: the type as a decimal number
// (possibly empty), then only whole chunks, each "<p>" closed by a "</p>", and nothing else
// before "</g44>". ParseFrame reads a damaged frame too; its reader must not trust what it gives.
bool IsWellFormedFrame(std::string_view text);
// The type of a frame, or of the start of one: the decimal number after "<g44>" up to the first
// "<" or the end of the text. Nothing when the text does not start with "<g44>" or the type text
// holds anything but an optional minus sign and digits.
std::optional<std::int32_t> ReadFrameType(std::string_view text);
