/*
 * Appends entries to a text file, opening and closing it around each one. Write hands its
 * arguments to WriteV, which formats them and calls WriteLine; Close sends its banner the same
 * way. WriteV and Close already hold the mutex when WriteLine takes it, which works because the
 * owning thread may lock a system mutex again.
 */
#include "framework/io/log.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Holds the mutex for a scope; the log's mutex may be taken again by a thread already inside.
class CLockScope {
public:
    explicit CLockScope(CKtMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CLockScope() { m_mutex.Unlock(); }
    CLockScope(const CLockScope&) = delete;
    CLockScope& operator=(const CLockScope&) = delete;

private:
    CKtMutex& m_mutex;
};

}  // namespace

CKtLog::CKtLog(LPCWSTR path, DWORD flags) : m_dwFlags(flags)
{
    // Cut, never overrun: at most kPathChars - 1 characters and a terminator.
    int length = 0;
    for (; path != nullptr && length < kPathChars - 1 && path[length] != 0; ++length) m_szPath[length] = path[length];
    m_szPath[length] = 0;
    m_bEnabled = 1;
}

void CKtLog::Write(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteV(format, arguments);
    va_end(arguments);
}

void CKtLog::WriteV(const char* format, va_list arguments)
{
    if (!m_bEnabled || format == nullptr) return;
    CLockScope lock(m_mutex);
    char entry[kEntryBytes];
    // A result longer than the buffer only means that the entry was cut; a negative one is a
    // format error.
    if (std::vsnprintf(entry, sizeof entry, format, arguments) < 0) return;
    WriteLine(entry);
}

void CKtLog::WriteLine(const char* text)
{
    if (!m_bEnabled || text == nullptr) return;
    CLockScope lock(m_mutex);
    // OPEN_EXISTING makes this fail when the file is absent, and the entry is dropped. Others may
    // read the file meanwhile but not open it for writing.
    if (!m_file.Open(m_szPath, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return;
    std::string bytes;
    char prefix[64];
    if ((m_dwFlags & kTimePrefix) != 0) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        // Nine o'clock, 5 minutes, 3 seconds and 7 milliseconds give "09:05:03:007 ".
        std::snprintf(prefix, sizeof prefix, "%.2d:%.2d:%.2d:%.3d ", now.wHour, now.wMinute, now.wSecond,
                      now.wMilliseconds);
        bytes += prefix;
    }
    if ((m_dwFlags & kProcessIdPrefix) != 0) {
        std::snprintf(prefix, sizeof prefix, "(ProcID: 0x%08x) ", static_cast<unsigned>(GetCurrentProcessId()));
        bytes += prefix;
    }
    bytes += text;
    // A newly opened file starts at offset 0, so without the move the entry would overwrite the
    // oldest text; if the move fails, nothing is written.
    if (m_file.Seek(0, FILE_END)) m_file.Write(bytes.data(), 1, static_cast<DWORD>(bytes.size()));
    m_file.Flush();
    m_file.Close();
}

void CKtLog::Close()
{
    if (!m_bEnabled) return;
    CLockScope lock(m_mutex);
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string stars(54, '*');
    char stamp[128];
    std::snprintf(stamp, sizeof stamp, "/* KtLog was stoped on: %02u %02u %04u, at %02u:%02u:%02u:%03u \r\n",
                  unsigned{now.wDay}, unsigned{now.wMonth}, unsigned{now.wYear}, unsigned{now.wHour},
                  unsigned{now.wMinute}, unsigned{now.wSecond}, unsigned{now.wMilliseconds});
    const std::string banner = "\r\n/" + stars + "\\\r\n" + stamp + "\\" + stars + "/\r\n\r\n";
    // The banner must go out before the flag is cleared, since WriteLine drops text once the log
    // is disabled.
    WriteLine(banner.c_str());
    m_bEnabled = 0;
}
