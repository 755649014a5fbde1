/*
 * Appends one formatted line per call to the file named by the environment, with a mutex keeping
 * lines from different threads whole.
 */
#include "transport/client/net_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

void NetClientTrace(const char* format, ...)
{
    // Read once, on the first call; later changes to the variable have no effect.
    static const char* const path = std::getenv("KUVO_NET_TRACE");
    if (path == nullptr || *path == '\0') return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fclose(file);
}
