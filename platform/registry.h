// The registry: keys under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER holding typed values (binary,
// UTF-16 text, 32-bit number), kept byte for byte. It lives in one file in the device root's system
// folder and is shared by every process of the user (the game and the installer):
// - every call takes the file's lock (shared to read) and reads the file again only when it is not
//   the file read last (each write renames a new file over it), so a value set by another process
//   is seen at once while a read of an unchanged registry costs no more than a few system calls;
// - every change changes that copy and rewrites the whole file under an exclusive lock, writing a
//   new file beside the old one, flushing it and renaming it over, so two writers never lose each
//   other's values and a crash at any moment leaves the old registry or the new one (the first use
//   in a process removes what writers killed before their rename left behind);
// - storing the bytes a value already holds writes nothing;
// - a registry that cannot be changed (a read-only device root, a lock file of another user) is
//   still read; only the changes to it fail.
// Key and value names are compared without regard to ASCII case, as on the handheld; a leading or
// doubled backslash in a key path is ignored. Access rights are accepted and not enforced, as the
// handheld does.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

struct KtRegKey;
using HKEY = KtRegKey*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens a key, creating it and any missing key above it. *disposition (when given) tells which.
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// Reads a value. With data null, answers its size in *dataSize. A buffer smaller than the value
// answers ERROR_MORE_DATA with the size needed in *dataSize and leaves the buffer alone. A missing
// value answers ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Stores a value with its type, exactly the bytes given (a REG_SZ text as its UTF-16 bytes).
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
// ERROR_FILE_NOT_FOUND when the value does not exist.
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Closing a predefined root key does nothing and succeeds.
LONG RegCloseKey(HKEY key);

// The host paths under which this process set damaged registry files aside ("registry.damaged-
// <seconds since 1970>") since the last call, so the program can tell its user.
std::vector<std::string> TakeRegistryFilesSetAside();
