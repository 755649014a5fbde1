// Resource calls over the program's own resource table (platform/resource_table.h). There is one
// module: the module handle is accepted and ignored.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

struct KtResourceInfo;
using HRSRC = KtResourceInfo*;
using HGLOBAL = void*;

// A resource name or type given as a number instead of a text.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(LPCWSTR name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

// The resource of a type with a numeric name (MAKEINTRESOURCEW(id), or a text "#id"), or null with
// the last error set. Types are texts ("SKINDAT", "SOUND", "TEXT"), compared without ASCII case.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's bytes (read-only, valid for the run); null for a null resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
// Lets the pages of the resources linked into the program leave its resident memory until they
// are read again (they read back the same from the program file); for the code that has just read
// a resource to decode it. All of them go, since reading one page maps its neighbours too, which
// may be another resource's. Resources registered from anywhere else are left as they are.
void ReleaseProgramResourcePages();

// Copies string id into buffer: at most bufferMax - 1 characters, always terminated, and answers
// the characters copied. bufferMax 0 stores a read-only pointer to the text itself (terminated
// here) into *buffer, taken as LPWSTR*, and answers its length. An unknown id answers 0 (and
// leaves an empty text when there is room for one).
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
