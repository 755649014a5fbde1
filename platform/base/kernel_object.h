// Every HANDLE the platform gives out (files, searches, sync objects, threads) points at one of
// these, so CloseHandle can free any of them through the virtual destructor.
#pragma once

#include "platform/base/types.h"

class CKernelObject {
public:
    CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;
    virtual ~CKernelObject() = default;

    HANDLE AsHandle() { return static_cast<HANDLE>(this); }
};

// The object behind a handle of the wanted kind, or null for a null, invalid or other handle.
template <typename TObject>
TObject* KernelObjectFromHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return dynamic_cast<TObject*>(static_cast<CKernelObject*>(handle));
}

// Frees the object behind any handle the platform gave out. FALSE for a null or invalid handle.
BOOL CloseHandle(HANDLE handle);
