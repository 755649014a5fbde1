/*
 * Keeps a window's pixels in client memory and sends changed rectangles to the X server. Open
 * chooses between a shared segment and the m_own vector, and a non-zero m_segment selects the
 * shared path from then on. Callers draw through Pixels, then call Put, which clips the area and
 * sends it from the segment or through PutStrips. Requests are only queued, so the caller flushes
 * the connection.
 */
#include "platform/x11/x11_view_image.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The connection must still be open here when a segment is attached, since the server is told to
// detach first; the flush pushes that request out.
CX11ViewImage::~CX11ViewImage()
{
    if (m_segment != 0) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    if (m_shared) {
        shmdt(m_shared);
    }
}

void CX11ViewImage::Open(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth,
                         int width, int height, bool shareMemory)
{
    m_connection = connection;
    m_window = window;
    m_gc = gc;
    m_depth = depth;
    m_width = width;
    m_height = height;
    // Falls back to ordinary memory when sharing is not wanted or any step of it fails; both kinds
    // start out as zeros.
    if (!shareMemory || !AttachSharedMemory()) {
        m_own.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }
}

bool CX11ViewImage::AttachSharedMemory()
{
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr);
    if (!version) {
        return false;
    }
    std::free(version);
    const std::size_t size = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) {
        return false;
    }
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const std::uint32_t segment = xcb_generate_id(m_connection);
    // The checked request waits for the server's verdict. A server that cannot reach the segment
    // reports an error here, and one that can has attached before the id is marked for removal.
    // The final 1 asks for read-only access.
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, static_cast<std::uint32_t>(id), 1));
    // Marked for removal at once: the segment goes away with the last process attached, however
    // this one ends.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(memory);
        return false;
    }
    // Set only once everything has succeeded, because the other methods and the destructor take a
    // non-zero m_segment as proof of a working segment.
    m_segment = segment;
    m_shared = static_cast<std::uint8_t*>(memory);
    std::memset(m_shared, 0, size);
    return true;
}

// Call this again before each drawing: a pointer kept across a Put would skip the wait for the
// server.
std::uint8_t* CX11ViewImage::Pixels()
{
    if (m_readPending) {
        // The server reads a shared image while it handles the request; once a later request is
        // answered it has, and the next drawing cannot tear the last picture.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_readPending = false;
    }
    return m_shared ? m_shared : reinterpret_cast<std::uint8_t*>(m_own.data());
}

void CX11ViewImage::Put(const RECT& area)
{
    // Both edges are inclusive, so an area from -5 to 9 becomes 0 to 9, 10 pixels wide. An area
    // wholly outside ends up with right < left and is neither sent nor counted.
    const int left = std::max<int>(area.left, 0);
    const int top = std::max<int>(area.top, 0);
    const int right = std::min<int>(area.right, m_width - 1);
    const int bottom = std::min<int>(area.bottom, m_height - 1);
    if (right < left || bottom < top || !m_connection) {
        return;
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    ++m_putCount;
    m_putPixels += static_cast<long long>(width) * height;
    if (m_segment != 0) {
        // The request names the full image size, so the server can step through the rows, and then
        // the rectangle in it; source and destination corners are the same.
        xcb_shm_put_image(m_connection, m_window, m_gc, static_cast<std::uint16_t>(m_width),
                          static_cast<std::uint16_t>(m_height), static_cast<std::uint16_t>(left),
                          static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(top), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0);
        m_readPending = true;
        return;
    }
    PutStrips(left, top, width, height);
}

void CX11ViewImage::PutStrips(int x, int y, int width, int height)
{
    // The request's own fields take 24 bytes of the largest request the server accepts.
    const std::size_t largestBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(m_connection)) * 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // The limit comes in 4-byte units, hence the times 4 above. With 262140 bytes and a width of
    // 300, a row takes 1200 bytes and a strip holds 218 rows, so 500 rows go as 218, 218 and 64.
    // At least one row is taken so that the loop advances.
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>((largestBytes - 24) / rowBytes, 1));
    for (int stripTop = y; stripTop < y + height; stripTop += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, y + height - stripTop);
        m_strip.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            // Rows of a narrower rectangle lie m_width words apart in m_own, while PutImage wants
            // them packed, so they are gathered in m_strip.
            const std::uint32_t* source = m_own.data() + static_cast<std::size_t>(stripTop + row) * static_cast<std::size_t>(m_width) + x;
            std::copy(source, source + width, m_strip.begin() + static_cast<std::ptrdiff_t>(row) * width);
        }
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x), static_cast<std::int16_t>(stripTop), 0,
                      m_depth, static_cast<std::uint32_t>(m_strip.size() * 4), reinterpret_cast<const std::uint8_t*>(m_strip.data()));
    }
}
