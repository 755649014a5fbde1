// File calls on device paths (platform/device_root.h). Handles come from the handle table and are
// freed with CloseHandle. Failures answer the documented failure value and set the last error.
//
// Differences from the handheld, all on the safe side:
// - Share modes are accepted and not enforced; nothing in the program opens one file twice.
// - CREATE_ALWAYS and TRUNCATE_EXISTING write into a new file beside the old one, which replaces it
//   only when the handle is closed (flushed, then renamed over): a crash mid-write leaves the old
//   file whole. Until then, other handles see the old file.
// - Flushing (FlushFileBuffers, and the close of a replacing handle) reaches the disk (fsync).
#pragma once

#include "platform/base/types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
// CreateFileW: with OPEN_EXISTING, a folder opens too (for GetFileInformationByHandle only).
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr int MAX_PATH = 260;

// One entry of a folder listing. Only what the program reads: attributes, size and name.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    WCHAR cFileName[MAX_PATH] = {};
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// What identifies a file or folder: the volume and the file index are the same for every name that
// leads to it (links included).
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes = 0;
    DWORD dwVolumeSerialNumber = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD nNumberOfLinks = 0;
    DWORD nFileIndexHigh = 0;
    DWORD nFileIndexLow = 0;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

// Opens or creates a file. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with the last
// error ERROR_ALREADY_EXISTS. A folder opens only with OPEN_EXISTING and FILE_FLAG_BACKUP_SEMANTICS
// (and then neither reads nor writes). Answers INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to toRead bytes; *bytesRead 0 at the end of the file (still TRUE). overlapped must be null.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPVOID overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD bytesWritten, LPVOID overlapped);
// Moves the file pointer; answers its new low 32 bits, or INVALID_SET_FILE_POINTER with the last
// error set (ERROR_NEGATIVE_SEEK for a place before the start, which leaves the pointer alone).
DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

BOOL DeleteFileW(LPCWSTR fileName);
// Renames a file or folder; fails when the new name exists.
BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName);
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR pathName);
DWORD GetFileAttributesW(LPCWSTR fileName);

// Lists a folder: the pattern is folder + "\" + a name with the wildcards '*' and '?' (ASCII case
// ignored, "*.*" matches every name). "." and ".." are not listed; names starting with '.' carry
// FILE_ATTRIBUTE_HIDDEN. Answers INVALID_HANDLE_VALUE (ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND) when nothing can be listed.
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData);
BOOL FindClose(HANDLE findFile);
