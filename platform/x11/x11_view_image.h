// The window's picture as the display code draws it: rows of 0x00RRGGBB words in memory, sent to
// the window a changed rectangle at a time. On a local display the memory is a MIT-SHM segment the
// server reads itself; elsewhere (a remote display, or a server without the extension) the
// rectangles travel in PutImage requests, in strips that fit the request size limit.
#pragma once

#include "platform/base/types.h"
#include "platform/view_surface.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

class CX11ViewImage {
public:
    CX11ViewImage() = default;
    ~CX11ViewImage();
    CX11ViewImage(const CX11ViewImage&) = delete;
    CX11ViewImage& operator=(const CX11ViewImage&) = delete;

    // An image of the window's size, drawn with `gc` at `depth`. Shared memory is tried only when
    // `shareMemory` is set (a local display).
    void Open(xcb_connection_t* connection, std::uint32_t window, std::uint32_t gc, std::uint8_t depth, int width,
              int height, bool shareMemory);

    bool UsesSharedMemory() const { return m_segment != 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The pixels, once the server has read what was last sent: the display code may draw.
    std::uint8_t* Pixels();
    int PitchBytes() const { return m_width * 4; }

    // Sends an area of the image (inclusive, clipped to the image) to the same place in the window.
    void Put(const RECT& area);
    // How many areas and pixels were sent since the image was opened.
    int PutCount() const { return m_putCount; }
    long long PutPixelCount() const { return m_putPixels; }

private:
    bool AttachSharedMemory();
    void PutStrips(int x, int y, int width, int height);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 24;
    int m_width = 0;
    int m_height = 0;
    std::uint32_t m_segment = 0;  // The server's name for the shared segment; 0 without one.
    std::uint8_t* m_shared = nullptr;
    std::vector<std::uint32_t> m_own;    // The pixels when they are not shared.
    std::vector<std::uint32_t> m_strip;  // One strip of a rectangle on its way in a PutImage.
    bool m_readPending = false;          // A shared put the server may not have read yet.
    int m_putCount = 0;
    long long m_putPixels = 0;
};
