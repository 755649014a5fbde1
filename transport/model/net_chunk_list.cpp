/*
 * Stores byte buffers as heap chunks linked in both directions, with head, tail and count kept in
 * step by each insertion and removal. Each chunk owns a private copy of its bytes, so callers keep
 * their own buffers, and copying a list duplicates the bytes too. Access by index walks from the
 * head through FindIndex and then shares the pointer-based GetData and SetData. Returned chunks
 * and data pointers belong to the list and die with the chunk.
 */
#include "transport/model/net_chunk_list.h"

#include <cstring>

NetChunk::NetChunk(const void* data, std::uint32_t length)
{
    Assign(data, length);
}

NetChunk::~NetChunk()
{
    delete[] data;
}

void NetChunk::Assign(const void* source, std::uint32_t count)
{
    // Copy first: the source may point into this chunk's own bytes.
    std::uint8_t* copy = nullptr;
    // A count of zero leaves the data pointer null with length 0; a null source with a positive
    // count gives that many zero bytes.
    if (count > 0) {
        copy = new std::uint8_t[count];
        if (source != nullptr)
            std::memcpy(copy, source, count);
        else
            std::memset(copy, 0, count);
    }
    delete[] data;
    data = copy;
    length = count;
}

NetChunkList::NetChunkList(const NetChunkList& other)
{
    AppendList(other);
}

NetChunkList& NetChunkList::operator=(const NetChunkList& other)
{
    // Without this check, RemoveAll would empty the source before it could be copied.
    if (this == &other) return *this;
    RemoveAll();
    AppendList(other);
    return *this;
}

NetChunkList::~NetChunkList()
{
    RemoveAll();
}

void NetChunkList::GetAt(std::uint32_t index, const std::uint8_t** data, std::uint32_t* length) const
{
    // An index past the end makes FindIndex return null, which GetData ignores, leaving both
    // outputs untouched.
    GetData(FindIndex(index), data, length);
}

void NetChunkList::GetData(const NetChunk* chunk, const std::uint8_t** data, std::uint32_t* length) const
{
    if (chunk == nullptr) return;
    if (data != nullptr) *data = chunk->data;
    if (length != nullptr) *length = chunk->length;
}

void NetChunkList::SetAt(std::uint32_t index, const void* data, std::uint32_t length)
{
    SetData(FindIndex(index), data, length);
}

void NetChunkList::SetData(NetChunk* chunk, const void* data, std::uint32_t length)
{
    if (chunk != nullptr) chunk->Assign(data, length);
}

NetChunk* NetChunkList::AppendList(const NetChunkList& other)
{
    // Count first so that appending a list to itself copies each chunk once.
    const std::uint32_t count = other.GetCount();
    const NetChunk* chunk = other.GetHead();
    for (std::uint32_t i = 0; i < count && chunk != nullptr; ++i, chunk = chunk->next)
        Add(chunk->data, chunk->length);
    // The last chunk of the whole list, or null if it is still empty.
    return m_tail;
}

NetChunk* NetChunkList::Add(const void* data, std::uint32_t length)
{
    NetChunk* chunk = new NetChunk(data, length);
    chunk->previous = m_tail;
    if (m_tail != nullptr)
        m_tail->next = chunk;
    else
        m_head = chunk;
    m_tail = chunk;
    ++m_count;
    return chunk;
}

NetChunk* NetChunkList::InsertBefore(NetChunk* chunk, const void* data, std::uint32_t length)
{
    // Null stands for the position after the tail, so the insertion becomes an append.
    if (chunk == nullptr) return Add(data, length);
    NetChunk* inserted = new NetChunk(data, length);
    inserted->next = chunk;
    inserted->previous = chunk->previous;
    if (chunk->previous != nullptr)
        chunk->previous->next = inserted;
    else
        m_head = inserted;
    chunk->previous = inserted;
    ++m_count;
    return inserted;
}

void NetChunkList::Remove(NetChunk* chunk)
{
    // The chunk must belong to this list: head, tail and count are adjusted here without checking
    // membership.
    if (chunk == nullptr) return;
    if (chunk->previous != nullptr)
        chunk->previous->next = chunk->next;
    else
        m_head = chunk->next;
    if (chunk->next != nullptr)
        chunk->next->previous = chunk->previous;
    else
        m_tail = chunk->previous;
    --m_count;
    delete chunk;
}

void NetChunkList::RemoveAll()
{
    NetChunk* chunk = m_head;
    while (chunk != nullptr) {
        // Read the link before the delete frees the chunk holding it.
        NetChunk* next = chunk->next;
        delete chunk;
        chunk = next;
    }
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
}

std::uint32_t NetChunkList::GetCount() const
{
    return m_count;
}

NetChunk* NetChunkList::GetHead() const
{
    return m_head;
}

NetChunk* NetChunkList::GetNext(const NetChunk* chunk) const
{
    return chunk != nullptr ? chunk->next : nullptr;
}

NetChunk* NetChunkList::GetPrev(const NetChunk* chunk) const
{
    return chunk != nullptr ? chunk->previous : nullptr;
}

NetChunk* NetChunkList::GetTail() const
{
    return m_tail;
}

NetChunk* NetChunkList::FindIndex(std::uint32_t index) const
{
    NetChunk* chunk = m_head;
    // In a list of two chunks, index 1 stops at the tail and index 2 runs off it, returning null.
    for (std::uint32_t i = 0; i < index && chunk != nullptr; ++i)
        chunk = chunk->next;
    return chunk;
}

NetChunk* NetChunkList::AddText(const char* text)
{
    if (text == nullptr) text = "";
    // The extra byte is the terminating zero: "abc" is stored with length 4, and null or empty
    // text with length 1.
    return Add(text, static_cast<std::uint32_t>(std::strlen(text) + 1));
}

NetChunk* NetChunkList::AddText(std::string_view text)
{
    // A chunk made without a source is zero-filled: the copy keeps the terminating zero.
    NetChunk* chunk = Add(nullptr, static_cast<std::uint32_t>(text.size() + 1));
    // An empty view may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (!text.empty()) std::memcpy(chunk->data, text.data(), text.size());
    return chunk;
}
