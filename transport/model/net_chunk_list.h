// A message's chunks: an owning, doubly linked list of byte buffers. Text chunks carry their
// terminating zero inside their length. The virtual slot order is shared with the game.
#pragma once

#include <cstdint>
#include <string_view>

class NetChunk {
public:
    NetChunk(const void* data, std::uint32_t length);
    virtual ~NetChunk();
    NetChunk(const NetChunk&) = delete;
    NetChunk& operator=(const NetChunk&) = delete;

    void Assign(const void* data, std::uint32_t length);

    std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    NetChunk* next = nullptr;
    NetChunk* previous = nullptr;
};

class NetChunkList {
public:
    NetChunkList() = default;
    NetChunkList(const NetChunkList& other);
    NetChunkList& operator=(const NetChunkList& other);
    virtual ~NetChunkList();

    // The index must be below the count; out-parameters are left alone otherwise.
    virtual void GetAt(std::uint32_t index, const std::uint8_t** data, std::uint32_t* length) const;
    virtual void GetData(const NetChunk* chunk, const std::uint8_t** data, std::uint32_t* length) const;
    virtual void SetAt(std::uint32_t index, const void* data, std::uint32_t length);
    virtual void SetData(NetChunk* chunk, const void* data, std::uint32_t length);
    virtual NetChunk* AppendList(const NetChunkList& other);
    virtual NetChunk* Add(const void* data, std::uint32_t length);
    virtual NetChunk* InsertBefore(NetChunk* chunk, const void* data, std::uint32_t length);
    virtual void Remove(NetChunk* chunk);
    virtual void RemoveAll();
    virtual std::uint32_t GetCount() const;
    virtual NetChunk* GetHead() const;
    virtual NetChunk* GetNext(const NetChunk* chunk) const;
    virtual NetChunk* GetPrev(const NetChunk* chunk) const;
    virtual NetChunk* GetTail() const;

    NetChunk* FindIndex(std::uint32_t index) const;

    // Appends a text with its terminating zero (the convention of every text chunk).
    NetChunk* AddText(const char* text);
    NetChunk* AddText(std::string_view text);

private:
    NetChunk* m_head = nullptr;
    NetChunk* m_tail = nullptr;
    std::uint32_t m_count = 0;
};
