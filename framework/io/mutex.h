// An unnamed system mutex, created not owned.
#pragma once

#include "platform/base/types.h"

class CKtMutex {
public:
    CKtMutex();
    virtual ~CKtMutex();
    CKtMutex(const CKtMutex&) = delete;
    CKtMutex& operator=(const CKtMutex&) = delete;

    // Waits without time limit. The mutex may be taken again by the thread that holds it.
    void Lock();
    void Unlock();

private:
    HANDLE m_hMutex = nullptr;
};
