// CKtList: the framework's doubly linked list of values, with every operation virtual so that a
// list can be specialised by derivation. A position is the node itself, opaque to callers; a null
// position means "none".
#pragma once

#include <cstddef>

template <class T>
class CKtList {
public:
    struct CNode {
        T value;
        CNode* prev = nullptr;
        CNode* next = nullptr;
    };
    using Position = CNode*;

    CKtList() = default;
    CKtList(const CKtList& other) { CopyFrom(other); }
    virtual ~CKtList() { CKtList::RemoveAll(); }

    // Empties the list, then appends a copy of every value of the other list in order.
    CKtList& operator=(const CKtList& other)
    {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }

    virtual int GetCount() const { return m_count; }
    // The new node follows the position. Without a position the new node becomes the head, so a
    // caller that passes none on a filled list still gets a well-formed list.
    virtual Position InsertAfter(Position position, const T& value)
    {
        if (position == nullptr) return AddHead(value);
        CNode* node = new CNode{value, position, position->next};
        if (position->next != nullptr)
            position->next->prev = node;
        else
            m_tail = node;
        position->next = node;
        ++m_count;
        return node;
    }
    virtual Position AddTail(const T& value)
    {
        CNode* node = new CNode{value, m_tail, nullptr};
        if (m_tail != nullptr)
            m_tail->next = node;
        else
            m_head = node;
        m_tail = node;
        ++m_count;
        return node;
    }
    virtual Position AddHead(const T& value)
    {
        CNode* node = new CNode{value, nullptr, m_head};
        if (m_head != nullptr)
            m_head->prev = node;
        else
            m_tail = node;
        m_head = node;
        ++m_count;
        return node;
    }
    // Unlinks and frees the node; a null position does nothing.
    virtual void RemoveAt(Position position)
    {
        if (position == nullptr) return;
        if (position->prev != nullptr)
            position->prev->next = position->next;
        else
            m_head = position->next;
        if (position->next != nullptr)
            position->next->prev = position->prev;
        else
            m_tail = position->prev;
        delete position;
        --m_count;
    }
    virtual void RemoveAll()
    {
        Position position = GetHeadPosition();
        while (position != nullptr) {
            Position next = GetNext(position);
            delete position;
            position = next;
        }
        m_count = 0;
        m_head = nullptr;
        m_tail = nullptr;
    }
    virtual T& GetAt(Position position) { return position->value; }
    virtual const T& GetAt(Position position) const { return position->value; }
    virtual Position GetHeadPosition() const { return m_head; }
    virtual Position GetNext(Position position) const { return position != nullptr ? position->next : nullptr; }
    virtual Position GetPrev(Position position) const { return position != nullptr ? position->prev : nullptr; }
    virtual Position GetTailPosition() const { return m_tail; }

private:
    void CopyFrom(const CKtList& other)
    {
        for (Position position = other.m_head; position != nullptr; position = position->next)
            AddTail(position->value);
    }

    int m_count = 0;
    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
};
