// Data protection: a blob sealed so that only this device reads it back. The seal is libsodium's
// crypto_secretbox (XSalsa20-Poly1305) under a random 32-byte device key, made on first use and
// kept in a file readable only by the user (device.key in the device root's system folder, beside
// the registry). A blob that does not open (another device's, altered, or not sealed at all) makes
// CryptUnprotectData fail; nothing is ever answered in clear by mistake.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

struct DATA_BLOB {
    DWORD cbData = 0;
    BYTE* pbData = nullptr;
};
using PDATA_BLOB = DATA_BLOB*;
using HLOCAL = void*;

inline constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;

// Seals dataIn into *dataOut (memory from LocalAlloc: free it with LocalFree). The description and
// prompt are accepted and ignored; an optional entropy blob must be given again to unprotect.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* optionalEntropy, LPVOID reserved,
                      LPVOID promptStruct, DWORD flags, DATA_BLOB* dataOut);
// Opens a sealed blob into *dataOut (LocalAlloc memory). *description, when asked for, is set to
// null: no description is stored.
BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, LPVOID reserved,
                        LPVOID promptStruct, DWORD flags, DATA_BLOB* dataOut);

inline constexpr UINT LMEM_FIXED = 0x0;
inline constexpr UINT LMEM_ZEROINIT = 0x40;
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// Answers null on success, as the handheld does.
HLOCAL LocalFree(HLOCAL memory);
