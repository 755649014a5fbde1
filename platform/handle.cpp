#include "platform/handle.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct HandleTable {
    std::mutex mutex;  // Guards objects.
    std::unordered_map<HANDLE, std::shared_ptr<CKernelObject>> objects;
    std::uintptr_t nextHandle = 0x1000;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable;  // Never destroyed: threads may close handles at exit.
    return *table;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }

HANDLE RegisterHandle(std::shared_ptr<CKernelObject> object)
{
    if (!object) {
        return nullptr;
    }
    std::lock_guard lock(Table().mutex);
    // Handle values are counted, not addresses, so a closed handle never names a later object.
    HANDLE handle = reinterpret_cast<HANDLE>(Table().nextHandle);
    Table().nextHandle += 4;
    Table().objects[handle] = std::move(object);
    return handle;
}

std::shared_ptr<CKernelObject> LookupHandle(HANDLE handle)
{
    {
        std::lock_guard lock(Table().mutex);
        auto found = Table().objects.find(handle);
        if (found != Table().objects.end()) {
            return found->second;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<CKernelObject> object;  // Released after the table lock: a destructor may take other locks.
    {
        std::lock_guard lock(Table().mutex);
        auto found = Table().objects.find(handle);
        if (found == Table().objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(found->second);
        Table().objects.erase(found);
    }
    return TRUE;
}
