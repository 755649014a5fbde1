// kuvo-pattern [seconds] [--view FILE.ppm]
// Draws a test pattern through the display canvas of the device chosen by KUVO_DEVICE and shows it
// (SDL window; KUVO_HEADLESS=1 keeps it in memory) for the given seconds (default 10). With
// --view it also writes what the person holding the device sees as a PPM picture.
#include "framework/canvas/display_canvas.h"
#include "framework/canvas/display_host.h"
#include "framework/fonts/font_desc.h"
#include "framework/render/video_buffer.h"
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/frame_view.h"
#include "platform/text.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class CPatternHost : public IKtDisplayHost {
public:
    CPatternHost(int orientation, int width, int height) : m_orientation(orientation), m_width(width), m_height(height) {}
    bool IsSuspended() const override { return false; }
    bool IsDisplayActive() const override { return true; }
    int GetOrientation() const override { return m_orientation; }
    bool GetLogicalSize(int* width, int* height) const override
    {
        *width = m_width;
        *height = m_height;
        return true;
    }

private:
    int m_orientation;
    int m_width;
    int m_height;
};

void DrawPattern(CKtDisplayCanvas& canvas)
{
    const int width = canvas.GetWidth();
    const int height = canvas.GetHeight();
    canvas.BeginPaint(nullptr, nullptr);
    for (int y = 0; y < height; y += 8)
        canvas.FillRect(0, y, width - 1, 7, RGB(0, 40 + y * 60 / height, 30), RGB(0, 40 + y * 60 / height, 30), 100);
    canvas.FrameRect(0, 0, width - 1, height - 1, RGB(255, 255, 255));
    const int block = 28;
    canvas.FillRect(1, 1, block, block, RGB(230, 30, 30), RGB(255, 255, 255), 100);
    canvas.FillRect(width - block - 2, 1, block, block, RGB(40, 80, 240), RGB(255, 255, 255), 100);
    canvas.FillRect(1, height - block - 2, block, block, RGB(40, 200, 40), RGB(255, 255, 255), 100);
    canvas.FillRect(width - block - 2, height - block - 2, block, block, RGB(240, 220, 40), RGB(255, 255, 255), 100);
    const RECT topLeft{4, 8, 4 + block - 4, 8 + 12};
    // White text needs a transparent background of another colour: pixels of the background colour
    // are the ones left untouched.
    canvas.DrawTextDefaultFont(u"TL", &topLeft, DT_CENTER, RGB(255, 255, 255), 100, 0, 0);

    CKtFontDesc titleFont(u"Arial", 18, 0, 700, 0, 0);
    HFONT title = titleFont.CreateFont();
    const RECT titleRect{block + 4, 6, width - block - 6, 30};
    canvas.DrawText(u"Kuvo display test", &titleRect, DT_CENTER, title, RGB(255, 255, 255), 100, 0, 0);
    DeleteObject(title);

    // An arrow pointing up, with its label above it.
    const int centreX = width / 2;
    const int centreY = height / 2 + 10;
    canvas.DrawLine(centreX, centreY - 40, centreX, centreY + 40, 3, RGB(255, 255, 255));
    canvas.DrawLine(centreX - 20, centreY - 20, centreX, centreY - 40, 3, RGB(255, 255, 255));
    canvas.DrawLine(centreX + 20, centreY - 20, centreX, centreY - 40, 3, RGB(255, 255, 255));
    const RECT upRect{centreX - 30, centreY - 62, centreX + 30, centreY - 46};
    canvas.DrawTextDefaultFont(u"UP", &upRect, DT_CENTER, RGB(255, 255, 0), 100, 0xFFFFFF, 0);
    canvas.DrawEllipse(centreX - 60, centreY - 50, 120, 100, RGB(255, 160, 0));

    char sizeText[64];
    std::snprintf(sizeText, sizeof(sizeText), "logical %d x %d, top edge up", width, height);
    std::u16string line;
    for (const char* p = sizeText; *p != 0; ++p)
        line.push_back(static_cast<char16_t>(*p));
    const RECT lineRect{block + 4, height - 22, width - block - 6, height - 6};
    canvas.DrawTextDefaultFont(line.c_str(), &lineRect, DT_CENTER, RGB(220, 220, 220), 100, 0xFFFFFF, 0);
    canvas.EndPaint(nullptr);
}

// The backend's own view (the SDL window's surface) as a PPM file.
bool WriteViewSurface(const KtViewSurface& surface, const char* path)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", surface.width, surface.height);
    for (int y = 0; y < surface.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitchBytes);
        for (int x = 0; x < surface.width; ++x) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(row[x] >> 16), static_cast<unsigned char>(row[x] >> 8),
                                          static_cast<unsigned char>(row[x])};
            std::fwrite(rgb, 1, 3, file);
        }
    }
    return std::fclose(file) == 0;
}

bool WriteView(const char* path)
{
    // A backend with a view of its own shows the picture there, not in the frame buffer.
    KtViewSurface surface;
    if (KtLockViewSurface(&surface))
        return WriteViewSurface(surface, path);
    const CDeviceProfile& profile = DeviceProfile();
    const KtFrameBufferConfig frame = KtFrameBufferConfiguration();
    int viewWidth = 0;
    int viewHeight = 0;
    FrameViewSize(frame.width, frame.height, profile.viewAngle, &viewWidth, &viewHeight);
    std::vector<std::uint16_t> view(static_cast<std::size_t>(viewWidth) * static_cast<std::size_t>(viewHeight));
    FrameToView(KtFrameBufferPixels(), frame.width, frame.height, frame.width * 2, profile.viewAngle, view.data());
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    std::fprintf(file, "P6\n%d %d\n255\n", viewWidth, viewHeight);
    for (std::uint16_t pixel : view) {
        const unsigned char rgb[3] = {static_cast<unsigned char>((pixel >> 8) & 0xF8),
                                      static_cast<unsigned char>((pixel >> 3) & 0xFC),
                                      static_cast<unsigned char>((pixel << 3) & 0xF8)};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10;
    const char* viewPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--view") == 0 && i + 1 < argc)
            viewPath = argv[++i];
        else
            seconds = std::atof(argv[i]);
    }
    // Chooses SDL or headless, connects the frame buffer to it, and shows the window as the
    // program's main window would be shown.
    Backend().OnWindowShown(true, false);
    const CDeviceProfile& profile = DeviceProfile();
    // The game's logical screen, turned to the display as the game's start-up does (an unrotated
    // display gets it turned by 90 degrees).
    const int orientation = profile.rotationAngle == 270 ? 2 : 1;
    constexpr int kLogicalWidth = 320;
    constexpr int kLogicalHeight = 240;
    CPatternHost host(orientation, kLogicalWidth, kLogicalHeight);
    KtSetDisplayHost(&host);

    GXDisplayProperties display;
    if (OpenDisplay(nullptr, &display) == nullptr) {
        std::fprintf(stderr, "kuvo-pattern: the display cannot be opened\n");
        return 1;
    }
    // The display record carries the logical screen in the display's physical orientation.
    display.cxWidth = static_cast<DWORD>(orientation != 0 ? kLogicalHeight : kLogicalWidth);
    display.cyHeight = static_cast<DWORD>(orientation != 0 ? kLogicalWidth : kLogicalHeight);
    {
        CKtDisplayCanvas canvas(&display);
        DrawPattern(canvas);
        if (viewPath != nullptr && !WriteView(viewPath)) {
            std::fprintf(stderr, "kuvo-pattern: cannot write %s\n", viewPath);
            return 1;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Backend().PumpEvents();
            canvas.Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    CloseDisplay();
    KtSetDisplayHost(nullptr);
    return 0;
}
