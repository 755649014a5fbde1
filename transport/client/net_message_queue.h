// A queue of owned messages: four lists by priority (1 first) for the send queue, and a vector in
// arrival order for received frames. One mutex guards every operation.
#pragma once

#include "transport/model/net_message.h"

#include <array>
#include <deque>
#include <memory>
#include <mutex>

class CNetMessageQueue {
public:
    CNetMessageQueue() = default;
    virtual ~CNetMessageQueue() = default;
    CNetMessageQueue(const CNetMessageQueue&) = delete;
    CNetMessageQueue& operator=(const CNetMessageQueue&) = delete;

    // Takes ownership; a priority outside 1 to 4 is refused (false, the message is deleted).
    bool Push(NetMessage* message);
    void PushBack(NetMessage* message);
    // The head of the first non-empty list, priority 1 first; null when the lists are empty.
    NetMessage* Front();
    void Pop(int priority);
    // Removes and deletes this message wherever it is in the lists; false when it is not there.
    bool Remove(const NetMessage* message);
    NetMessage* FrontOfVector();
    NetMessage* At(int index);
    void PopFront();
    void RemoveAt(int index);
    void ClearLists();
    void ClearVector();
    int GetCount() const;
    // A copy of the head of the lists, and the queue's own pointer to it for a later Remove.
    std::unique_ptr<NetMessage> CloneFront(const NetMessage** original);
    // Removes every message of the vector and hands them over, oldest first.
    std::deque<std::unique_ptr<NetMessage>> TakeVector();

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    mutable std::recursive_mutex m_mutex;  // Guards the lists, the vector and the count.
    std::array<std::deque<std::unique_ptr<NetMessage>>, 4> m_lists;
    std::deque<std::unique_ptr<NetMessage>> m_vector;
    int m_count = 0;
};
