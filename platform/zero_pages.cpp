/*
 * Maps and unmaps a private anonymous buffer; the old pages go before the new mapping is tried, so
 * a failed Assign leaves the buffer empty.
 */
#include "platform/zero_pages.h"

#include <sys/mman.h>

#include <new>

CZeroPages::~CZeroPages() { Unmap(); }

void CZeroPages::Assign(std::size_t bytes)
{
    Unmap();
    if (bytes == 0) return;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    m_data = static_cast<std::uint8_t*>(pages);
    m_size = bytes;
}

void CZeroPages::Unmap()
{
    if (m_data != nullptr) munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}
