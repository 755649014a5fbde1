// What the program says on stderr for whoever started it: one line each, "kuvo: " and the text.
// The whole line leaves in one write under the stream's lock, so lines said at once by several
// threads (the sound thread, the message loop) or by the game and the installer into one terminal
// never run into each other.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

inline constexpr char kLogPrefix[] = "kuvo: ";

// printf-style text; the line's end is added.
[[gnu::format(printf, 1, 2)]] inline void LogLine(const char* format, ...)
{
    std::string line = kLogPrefix;
    std::va_list args;
    va_start(args, format);
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        const std::size_t start = line.size();
        // vsnprintf writes its terminator too; the string's own one leaves room for it.
        line.resize(start + static_cast<std::size_t>(length));
        std::vsnprintf(line.data() + start, static_cast<std::size_t>(length) + 1, format, args);
    }
    va_end(args);
    line += '\n';
    flockfile(stderr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    funlockfile(stderr);
}
