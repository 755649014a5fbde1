// Kernel handles: every object a HANDLE names (sync objects, threads, files) derives from
// CKernelObject. Handles are looked up in one table, so a stale or doubly closed handle is refused
// instead of touched, and a thread waiting on an object keeps it alive while another closes it.
#pragma once

#include "platform/base/types.h"

#include <memory>

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_NOT_OWNER = 288;

// The calling thread's last error, as the platform calls leave it.
DWORD GetLastError();
void SetLastError(DWORD error);

class CKernelObject {
public:
    virtual ~CKernelObject() = default;
};

// Enters the object into the handle table and answers a new handle for it (never reused; one
// object may have several handles, each closed on its own).
HANDLE RegisterHandle(std::shared_ptr<CKernelObject> object);
// The object a live handle names, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle);

template <typename TObject>
std::shared_ptr<TObject> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<TObject>(LookupHandle(handle));
}

// Removes the handle from the table; the object goes when its last user lets it go.
BOOL CloseHandle(HANDLE handle);
