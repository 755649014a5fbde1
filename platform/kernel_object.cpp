/*
 * Ends a handle's life by deleting the object behind it.
 */
#include "platform/base/kernel_object.h"

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return FALSE;
    delete static_cast<CKernelObject*>(handle);
    return TRUE;
}
