/*
 * Keeps two separate stores of owned messages, the priority lists and the arrival-order vector,
 * behind one lock and one shared count. Push files a message by priority; CloneFront gives a copy
 * to work on plus the original pointer, which Remove later matches by address. PushBack feeds the
 * vector, which TakeVector can empty in one step. Front, FrontOfVector and At return pointers the
 * queue still owns, valid only until that message is removed.
 */
#include "transport/client/net_message_queue.h"

#include <utility>

bool CNetMessageQueue::Push(NetMessage* message)
{
    // Ownership is taken before the checks, so a refused message is deleted on return and the
    // caller must not touch it again.
    std::unique_ptr<NetMessage> owned(message);
    if (message == nullptr || message->GetPriority() < 1 || message->GetPriority() > 4) return false;
    std::lock_guard lock(m_mutex);
    m_lists[static_cast<std::size_t>(message->GetPriority() - 1)].push_back(std::move(owned));
    ++m_count;
    return true;
}

void CNetMessageQueue::PushBack(NetMessage* message)
{
    if (message == nullptr) return;
    std::lock_guard lock(m_mutex);
    m_vector.emplace_back(message);
    ++m_count;
}

NetMessage* CNetMessageQueue::Front()
{
    std::lock_guard lock(m_mutex);
    for (auto& list : m_lists)
        if (!list.empty()) return list.front().get();
    return nullptr;
}

void CNetMessageQueue::Pop(int priority)
{
    if (priority < 1 || priority > 4) return;
    std::lock_guard lock(m_mutex);
    auto& list = m_lists[static_cast<std::size_t>(priority - 1)];
    if (list.empty()) return;
    list.pop_front();
    --m_count;
}

bool CNetMessageQueue::Remove(const NetMessage* message)
{
    std::lock_guard lock(m_mutex);
    // Only addresses are compared, so a pointer to a message that has already left the lists is
    // never dereferenced.
    for (auto& list : m_lists)
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == message) {
                list.erase(it);
                --m_count;
                return true;
            }
    return false;
}

NetMessage* CNetMessageQueue::FrontOfVector()
{
    std::lock_guard lock(m_mutex);
    return m_vector.empty() ? nullptr : m_vector.front().get();
}

NetMessage* CNetMessageQueue::At(int index)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_vector.size()) return nullptr;
    return m_vector[static_cast<std::size_t>(index)].get();
}

void CNetMessageQueue::PopFront()
{
    std::lock_guard lock(m_mutex);
    if (m_vector.empty()) return;
    m_vector.pop_front();
    --m_count;
}

void CNetMessageQueue::RemoveAt(int index)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_vector.size()) return;
    m_vector.erase(m_vector.begin() + index);
    --m_count;
}

void CNetMessageQueue::ClearLists()
{
    std::lock_guard lock(m_mutex);
    for (auto& list : m_lists) {
        // The count also covers the vector, so subtract each list's size before clearing it
        // instead of resetting to zero.
        m_count -= static_cast<int>(list.size());
        list.clear();
    }
}

void CNetMessageQueue::ClearVector()
{
    std::lock_guard lock(m_mutex);
    m_count -= static_cast<int>(m_vector.size());
    m_vector.clear();
}

int CNetMessageQueue::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

std::unique_ptr<NetMessage> CNetMessageQueue::CloneFront(const NetMessage** original)
{
    // Front locks again on this thread, which needs the recursive mutex. Holding the lock through
    // Clone keeps another thread from deleting the head midway.
    std::lock_guard lock(m_mutex);
    NetMessage* front = Front();
    if (original != nullptr) *original = front;
    return std::unique_ptr<NetMessage>(front != nullptr ? front->Clone() : nullptr);
}

std::deque<std::unique_ptr<NetMessage>> CNetMessageQueue::TakeVector()
{
    std::lock_guard lock(m_mutex);
    m_count -= static_cast<int>(m_vector.size());
    return std::exchange(m_vector, {});
}
