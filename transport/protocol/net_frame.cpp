/*
 * Turns a message into its frame text and back, and checks frames cut from a stream. Building
 * walks the chunk list twice, for a size bound and for the text, and both passes measure a chunk
 * with the same helper, so they agree on where its text ends. Parsing is lenient: it skips what it
 * cannot place and keeps the whole chunks it finds. The well-formed check is strict, so a reader
 * that needs certainty has to call it besides ParseFrame.
 */
#include "transport/protocol/net_frame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <cstring>

namespace {

constexpr std::string_view kFrameOpen = "<g44>";
constexpr std::string_view kFrameClose = "</g44>";
constexpr std::string_view kChunkOpen = "<p>";
constexpr std::string_view kChunkClose = "</p>";
constexpr std::uint32_t kTypeDigitsReserved = 4;

// Stops at the first zero byte or at the chunk's length, whichever comes first, so data without a
// zero is not read past its end.
std::uint32_t TextLength(const NetChunk* chunk)
{
    std::uint32_t length = 0;
    while (length < chunk->length && chunk->data[length] != 0)
        ++length;
    return length;
}

// A minus sign counts as a digit here: -12 gives 3. The longest 32-bit value takes 11 characters,
// so 16 hold it with its zero.
std::uint32_t TypeDigits(std::int32_t type)
{
    char digits[16];
    return static_cast<std::uint32_t>(std::snprintf(digits, sizeof digits, "%d", type));
}

}  // namespace

std::uint32_t GetFrameLength(const NetMessage& message)
{
    // Room for four digits of the type, more when the type needs them, so the bound always holds.
    const std::uint32_t typeDigits = std::max(kTypeDigitsReserved, TypeDigits(message.GetType()));
    // Type 5 with the one chunk "1" gives 5 + 4 + 8 + 6 = 23, while the built frame has 20
    // characters.
    std::uint32_t length = static_cast<std::uint32_t>(kFrameOpen.size()) + typeDigits;
    const NetChunkList& chunks = message.GetChunks();
    for (const NetChunk* chunk = chunks.GetHead(); chunk != nullptr; chunk = chunk->next)
        length += static_cast<std::uint32_t>(kChunkOpen.size()) + TextLength(chunk) + static_cast<std::uint32_t>(kChunkClose.size());
    return length + static_cast<std::uint32_t>(kFrameClose.size());
}

std::uint32_t BuildFrame(char* output, std::uint32_t maximum, const NetMessage& message)
{
    std::string text = BuildFrameText(message);
    if (output == nullptr || text.size() + 1 > maximum) return 0;
    std::memcpy(output, text.c_str(), text.size() + 1);
    return static_cast<std::uint32_t>(text.size());
}

std::string BuildFrameText(const NetMessage& message)
{
    std::string text;
    text.reserve(GetFrameLength(message));
    text += kFrameOpen;
    text += std::to_string(message.GetType());
    const NetChunkList& chunks = message.GetChunks();
    for (const NetChunk* chunk = chunks.GetHead(); chunk != nullptr; chunk = chunk->next) {
        text += kChunkOpen;
        text.append(reinterpret_cast<const char*>(chunk->data), TextLength(chunk));
        text += kChunkClose;
    }
    text += kFrameClose;
    return text;
}

bool ParseFrame(NetMessage& message, std::string_view text)
{
    // A zero byte ends the text, as it does for the C string the protocol passes around.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    // Eleven characters are the two markers alone. The closing marker itself is not looked for
    // here or below.
    if (text.size() < 11 || !text.starts_with(kFrameOpen)) return false;

    std::size_t position = kFrameOpen.size();
    const std::size_t typeEnd = std::min(text.find('<', position), text.size());
    const long type = ReadDecimal(text.data() + position, typeEnd - position);
    message.SetType(static_cast<std::int32_t>(type));
    message.SetPriority(2);
    position = typeEnd;

    for (;;) {
        const std::size_t open = text.find(kChunkOpen, position);
        if (open == std::string_view::npos) break;
        const std::size_t start = open + kChunkOpen.size();
        // Searched after the "<p>", so a stray "</p>" in front of it can never give a negative span.
        const std::size_t close = text.find(kChunkClose, start);
        // An unclosed last chunk is left out, but the chunks added before it stay and the result
        // is still true.
        if (close == std::string_view::npos) break;
        message.GetChunks().AddText(text.substr(start, close - start));
        position = close + kChunkClose.size();
    }
    return true;
}

bool ParseFrame(NetMessage& message, const char* text)
{
    if (text == nullptr) return false;
    return ParseFrame(message, std::string_view(text));
}

std::optional<std::int32_t> ReadFrameType(std::string_view text)
{
    if (!text.starts_with(kFrameOpen)) return std::nullopt;
    text.remove_prefix(kFrameOpen.size());
    std::string_view digits = text.substr(0, std::min(text.find('<'), text.size()));
    // An empty type reads as 0, which is a present value and not the same as nothing.
    if (digits.empty()) return 0;
    const bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    // Ten digits at most: anything longer is no 32-bit type.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    // Ten digits can overflow 32 bits but not 64, so the range is tested after the sign is
    // applied: -2147483648 passes, 2147483648 does not.
    std::int64_t value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool IsWellFormedFrame(std::string_view text)
{
    if (!ReadFrameType(text) || !text.ends_with(kFrameClose)) return false;
    const std::size_t end = text.size() - kFrameClose.size();
    std::size_t position = std::min(text.find('<', kFrameOpen.size()), end);
    while (position < end) {
        // Chunks must touch each other: a stray character between two of them ends the check with
        // false, where ParseFrame would skip it.
        if (text.compare(position, kChunkOpen.size(), kChunkOpen) != 0) return false;
        const std::size_t close = text.find(kChunkClose, position + kChunkOpen.size());
        if (close == std::string_view::npos || close + kChunkClose.size() > end) return false;
        position = close + kChunkClose.size();
    }
    return position == end;
}
