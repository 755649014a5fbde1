/*
 * Collects frames from the headless display as RGB565 shots, searches them for colour-key pixels
 * and draws them on a PNG sheet. Frames come in through Take, called directly or by the observer
 * that TakeEachPresent installs, and are kept in the order taken. Frames of an upright display are
 * turned before they are stored, so the pixel search and the sheet both work on the picture as the
 * player sees it. WriteShot goes through WriteContactSheet, which holds all the Cairo drawing.
 */
#include "tests/online/support/screen_album.h"

#include "platform/headless/harness.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace {

// The 24-bit colours noted here have red in the low byte: 0x0000FF is full red, whose five bits 31
// shifted left by 11 give 0xF800.
constexpr std::uint16_t kGreenKey565 = 0x07E0;    // 0x00FC00, the skins' green key.
constexpr std::uint16_t kMagentaKey565 = 0xF81F;  // 0xF800F8, the strip font's key.
constexpr std::uint16_t kRedEdgeKey565 = 0xF800;  // 0x0000FF, the message box's edge key.

constexpr int kScale = 2;
// The label's baseline lies 13 below the cell's top, which leaves 5 of these 18 pixels for
// descending letters.
constexpr int kLabelHeight = 18;
constexpr int kGap = 8;

}  // namespace

// Matches exact values only: a green one step darker, 0x07C0, is not reported.
bool IsColourKeyPixel(std::uint16_t pixel)
{
    return pixel == kGreenKey565 || pixel == kMagentaKey565 || pixel == kRedEdgeKey565;
}

// Searches row by row from the top. Both loops test the limit, so the search ends at the last
// pixel wanted, and a limit of 0 gives an empty list.
std::vector<std::string> ColourKeyPixels(const CScreenAlbum::CShot& shot, std::size_t limit)
{
    std::vector<std::string> found;
    for (int y = 0; y < shot.height && found.size() < limit; ++y)
        for (int x = 0; x < shot.width && found.size() < limit; ++x)
            if (IsColourKeyPixel(shot.pixels[static_cast<std::size_t>(y * shot.width + x)]))
                found.push_back(std::to_string(x) + "," + std::to_string(y));
    return found;
}

// The observer holds a pointer to this album, so it must be gone before the album is.
CScreenAlbum::~CScreenAlbum() { StopTakingPresents(); }

// Each frame is stored first and dropped again if it equals the one before. The count rises only
// for kept frames, so the numbers have no holes: frames A, A, B are kept as 1 and 2.
void CScreenAlbum::TakeEachPresent(const std::string& name)
{
    m_harness.Backend().SetPresentObserver([this, name, count = 0]() mutable {
        // Worked out before Take adds a shot. The comparison runs only within a series of this
        // name; after a shot of another name the next frame is kept even if it is equal.
        const bool follows = !m_shots.empty() && m_shots.back().name.rfind(name + " ", 0) == 0;
        Take(name + " " + std::to_string(count + 1));
        if (follows && m_shots[m_shots.size() - 2].pixels == m_shots.back().pixels)
            m_shots.pop_back();
        else
            ++count;
    });
}

void CScreenAlbum::StopTakingPresents() { m_harness.Backend().SetPresentObserver(nullptr); }

void CScreenAlbum::Take(const std::string& name)
{
    CShot shot;
    shot.name = name;
    const int width = m_harness.Backend().FrameWidth();
    const int height = m_harness.Backend().FrameHeight();
    const std::vector<std::uint16_t> frame = m_harness.FrameBuffer();
    if (height <= width) {
        shot.width = width;
        shot.height = height;
        shot.pixels = frame;
    } else {
        // The landscape screen on the upright display: turned back so it reads as the player sees it.
        shot.width = height;
        shot.height = width;
        shot.pixels.resize(frame.size());
        // Turns the frame clockwise. For a 240 by 320 frame, the shot's pixel (0,0) comes from
        // column 0 of the bottom row, index 319 * 240 = 76560, and moving right in the shot climbs
        // that column.
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels[static_cast<std::size_t>(y * shot.width + x)] =
                    frame[static_cast<std::size_t>((height - 1 - x) * width + y)];
    }
    m_shots.push_back(std::move(shot));
}

// Copies the shot into an album of its own, so its label is numbered 1 whatever its index. An
// index out of range throws from at().
bool CScreenAlbum::WriteShot(std::size_t index, const std::string& path) const
{
    CScreenAlbum single(m_harness);
    single.m_shots.push_back(m_shots.at(index));
    return single.WriteContactSheet(path, 1);
}

// The number of columns must be at least 1, since the layout divides by it.
bool CScreenAlbum::WriteContactSheet(const std::string& path, int columns) const
{
    if (m_shots.empty())
        return false;
    // All cells take the size of the largest shot, so shots of different sizes still line up.
    int cellWidth = 0;
    int cellHeight = 0;
    for (const CShot& shot : m_shots) {
        cellWidth = std::max(cellWidth, shot.width * kScale);
        cellHeight = std::max(cellHeight, shot.height * kScale);
    }
    cellHeight += kLabelHeight;
    // Rounds up: 5 shots in 4 columns give (5 + 3) / 4 = 2 rows.
    const int rows = (static_cast<int>(m_shots.size()) + columns - 1) / columns;
    const int width = columns * (cellWidth + kGap) + kGap;
    const int height = rows * (cellHeight + kGap) + kGap;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.18, 0.18, 0.18);
    cairo_paint(cr);
    for (std::size_t i = 0; i < m_shots.size(); ++i) {
        const CShot& shot = m_shots[i];
        const int left = kGap + static_cast<int>(i % static_cast<std::size_t>(columns)) * (cellWidth + kGap);
        const int top = kGap + static_cast<int>(i / static_cast<std::size_t>(columns)) * (cellHeight + kGap);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, 13);
        cairo_move_to(cr, left, top + 13);
        cairo_show_text(cr, (std::to_string(i + 1) + ". " + shot.name).c_str());
        // Cairo may still hold drawing back; it has to be in the buffer before the pixels are
        // written directly. The mark_dirty call below tells Cairo of those writes.
        cairo_surface_flush(sheet);
        unsigned char* data = cairo_image_surface_get_data(sheet);
        const int stride = cairo_image_surface_get_stride(sheet);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const std::uint16_t p = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
                // Moves each channel to the top of its byte and leaves the low bits zero, so white
                // 0xFFFF becomes 0xF8FCF8.
                const std::uint32_t rgb = (static_cast<std::uint32_t>(p >> 11 & 0x1F) << 19) |
                                          (static_cast<std::uint32_t>(p >> 5 & 0x3F) << 10) |
                                          (static_cast<std::uint32_t>(p & 0x1F) << 3);
                for (int dy = 0; dy < kScale; ++dy) {
                    // The stride counts bytes and may exceed the row's pixels, so the row is found
                    // in bytes and only then indexed in pixels.
                    auto* row = reinterpret_cast<std::uint32_t*>(data + (top + kLabelHeight + y * kScale + dy) * stride);
                    for (int dx = 0; dx < kScale; ++dx)
                        row[left + x * kScale + dx] = rgb;
                }
            }
        cairo_surface_mark_dirty(sheet);
    }
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
    // The context and the sheet must both be released before the reset below, which requires that
    // no Cairo objects are in use. Fontconfig goes last, because Cairo's caches can refer to its
    // data.
    cairo_surface_destroy(sheet);
    // The labels' font lookup leaves Cairo's and Fontconfig's caches behind; the leak check of
    // the sanitizer build would report them as ours.
    cairo_debug_reset_static_data();
    FcFini();
    return ok;
}
