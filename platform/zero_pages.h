// CZeroPages: a buffer of zero bytes in pages of its own, mapped from the system, which take
// memory only as they are written. For large buffers of which a run may use little or nothing
// (a frame buffer the desktop never draws into, the far end of a sound voice's ring).
#pragma once

#include <cstddef>
#include <cstdint>

class CZeroPages {
public:
    CZeroPages() = default;
    // Throws std::bad_alloc when the pages cannot be mapped.
    explicit CZeroPages(std::size_t bytes) { Assign(bytes); }
    ~CZeroPages();
    CZeroPages(const CZeroPages&) = delete;
    CZeroPages& operator=(const CZeroPages&) = delete;

    // bytes zero bytes in new pages, instead of the earlier ones; none for 0.
    void Assign(std::size_t bytes);
    std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    void Unmap();

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};
