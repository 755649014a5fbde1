/*
 * Wraps a system mutex; if creating it failed, Lock and Unlock return at once. Each Lock needs its
 * own Unlock by the same thread.
 */
#include "framework/io/mutex.h"

#include "platform/clock.h"
#include "platform/handle.h"
#include "platform/sync.h"

CKtMutex::CKtMutex() : m_hMutex(CreateMutexW(nullptr, FALSE, nullptr)) {}

CKtMutex::~CKtMutex()
{
    if (m_hMutex != nullptr) CloseHandle(m_hMutex);
}

void CKtMutex::Lock()
{
    if (m_hMutex != nullptr) WaitForSingleObject(m_hMutex, INFINITE);
}

void CKtMutex::Unlock()
{
    if (m_hMutex != nullptr) ReleaseMutex(m_hMutex);
}
