/*
 * Passes package pointers from the threads that append them to the one that takes them, locking
 * the mutex for each access to the deque.
 */
#include "game/net/package_queue.h"

#include "transport/model/net_package.h"

#include <algorithm>

CKtPackageQueue::~CKtPackageQueue()
{
    DeleteAll();
}

void CKtPackageQueue::Append(NetPackage* package)
{
    m_mutex.Lock();
    m_packages.push_back(package);
    m_mutex.Unlock();
}

NetPackage* CKtPackageQueue::TakeOldest()
{
    m_mutex.Lock();
    NetPackage* package = nullptr;
    if (!m_packages.empty()) {
        package = m_packages.front();
        m_packages.pop_front();
    }
    m_mutex.Unlock();
    return package;
}

std::size_t CKtPackageQueue::Count()
{
    m_mutex.Lock();
    const std::size_t count = m_packages.size();
    m_mutex.Unlock();
    return count;
}

bool CKtPackageQueue::Any(const std::function<bool(const NetPackage&)>& match)
{
    m_mutex.Lock();
    // The match function runs under the lock, so no other thread can take and delete the package
    // it is reading.
    const bool found = std::any_of(m_packages.begin(), m_packages.end(), [&](const NetPackage* p) { return match(*p); });
    m_mutex.Unlock();
    return found;
}

void CKtPackageQueue::DeleteAll()
{
    m_mutex.Lock();
    std::deque<NetPackage*> packages;
    // Swapping empties the queue under the lock, and the packages are then deleted without it, so
    // an appending thread does not wait for their destructors.
    packages.swap(m_packages);
    m_mutex.Unlock();
    for (NetPackage* package : packages)
        delete package;
}
