// The debug log writer: appends timestamped entries to an existing text file. It never creates
// the file, so a log is written only where someone has made the file. Writers on any thread are
// serialised by the log's mutex.
#pragma once

#include "framework/io/file.h"
#include "framework/io/mutex.h"
#include "platform/base/types.h"

#include <cstdarg>

class CKtLog {
public:
    static constexpr DWORD kTimePrefix = 2;
    static constexpr DWORD kProcessIdPrefix = 4;
    static constexpr int kPathChars = 260;
    static constexpr int kEntryBytes = 1024;

    // An enabled log writing to path (cut to 259 characters) with the given option flags.
    CKtLog(LPCWSTR path, DWORD flags);

    // A printf-style entry, cut to 1,023 bytes; a format that fails writes nothing.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteV(const char* format, va_list arguments);
    // Appends one entry: with kTimePrefix the local time "hh:mm:ss:mmm ", with kProcessIdPrefix
    // "(ProcID: 0x%08x) ", then the text; no line break is added. Only while enabled, and only when
    // the file exists.
    void WriteLine(const char* text);
    // Writes the closing banner and disables the log.
    void Close();

    bool IsEnabled() const { return m_bEnabled != 0; }
    const WCHAR* Path() const { return m_szPath; }

private:
    CKtMutex m_mutex;
    WCHAR m_szPath[kPathChars] = {};
    BYTE m_bEnabled = 0;
    CKtFile m_file;
    DWORD m_dwFlags = 0;
};
