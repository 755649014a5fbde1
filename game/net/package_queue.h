// The packages the network client delivered on its own threads, waiting in arrival order for the
// user-interface thread. Every operation holds the queue's mutex; the queue owns its packages.
#pragma once

#include "framework/io/mutex.h"

#include <cstddef>
#include <deque>
#include <functional>

class NetPackage;

class CKtPackageQueue {
public:
    CKtPackageQueue() = default;
    virtual ~CKtPackageQueue();
    CKtPackageQueue(const CKtPackageQueue&) = delete;
    CKtPackageQueue& operator=(const CKtPackageQueue&) = delete;

    // Takes ownership.
    void Append(NetPackage* package);
    // The oldest package (the caller owns it), or null when the queue is empty.
    NetPackage* TakeOldest();
    std::size_t Count();
    // Whether a waiting package matches.
    bool Any(const std::function<bool(const NetPackage&)>& match);
    void DeleteAll();

private:
    CKtMutex m_mutex;
    std::deque<NetPackage*> m_packages;
};
