/*
 * Stands in for a screen and a user: it records what the program shows and answers its message
 * boxes without waiting. A present takes one of two paths, a packed copy of the whole frame or,
 * once a view is kept, a conversion of the changed rectangle straight into that view. The recorded
 * state is shared under one mutex, which is not recursive, so no method may call another locking
 * method while holding it. The getters answer copies, which later presents do not alter.
 */
#include "platform/headless/headless_backend.h"

#include "platform/base/log.h"
#include "platform/device.h"
#include "platform/frame_view.h"
#include "platform/message_box.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void CHeadlessBackend::PresentFrameBuffer(const std::uint16_t* pixels, int widthPx, int heightPx, int strideBytes,
                                          const RECT& changed)
{
    if (!pixels || widthPx <= 0 || heightPx <= 0) {
        return;
    }
    KtViewSurface view;
    // LockViewSurface has let go of m_mutex again when it returns, so PresentViewRects can take
    // it.
    if (LockViewSurface(&view)) {
        RECT shown;
        if (FrameRectToView(pixels, widthPx, heightPx, strideBytes, changed, view, &shown)) {
            PresentViewRects(&shown, 1);
        }
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_frame.resize(static_cast<std::size_t>(widthPx) * static_cast<std::size_t>(heightPx));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
        for (int row = 0; row < heightPx; ++row) {
            // Rows are copied one by one because the source may be padded: at 240 pixels wide with
            // a stride of 512 bytes, 480 bytes are taken from each row. The stride is in bytes,
            // hence the byte pointer.
            std::memcpy(&m_frame[static_cast<std::size_t>(row) * widthPx], bytes + static_cast<std::ptrdiff_t>(row) * strideBytes,
                        static_cast<std::size_t>(widthPx) * sizeof(std::uint16_t));
        }
        m_frameWidth = widthPx;
        m_frameHeight = heightPx;
        ++m_presentCount;
    }
    // Called after the lock is released, so the observer can read the frame through the getters
    // without deadlock.
    if (m_presentObserver) {
        m_presentObserver();
    }
}

void CHeadlessBackend::SetPresentObserver(std::function<void()> observer) { m_presentObserver = std::move(observer); }

int CHeadlessBackend::ShowMessageBox(std::u16string_view text, std::u16string_view caption, UINT type)
{
    std::lock_guard lock(m_mutex);
    // The first listed button is the fallback. A queued answer replaces it and is used up by this
    // one box; the environment value is read anew for each box that finds the queue empty. No
    // check is made that the answer is a button of this box, and atoi turns text that is not a
    // number into 0.
    int answer = MessageBoxButtons(type)[0];
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    } else if (const char* configured = std::getenv("KUVO_MESSAGEBOX_ANSWER"); configured && *configured) {
        answer = std::atoi(configured);
    }
    std::fprintf(stderr, "[message box] %s: %s -> %d\n", Utf16ToUtf8(caption).c_str(), Utf16ToUtf8(text).c_str(), answer);
    m_shownBoxes.push_back(CShownMessageBox{std::u16string(text), std::u16string(caption), type, answer});
    return answer;
}

void CHeadlessBackend::OnWindowShown(bool visible, bool minimised)
{
    std::lock_guard lock(m_mutex);
    // Compared with the old state before it is overwritten, so a repeated notice logs nothing.
    // Hidden takes precedence over minimised in the text.
    if (m_announce && (visible != m_windowShown || minimised != m_windowMinimised)) {
        LogLine("window %s", !visible ? "hidden" : minimised ? "minimised" : "shown");
    }
    m_windowShown = visible;
    m_windowMinimised = minimised;
}

void CHeadlessBackend::OnWindowRaised()
{
    std::lock_guard lock(m_mutex);
    if (m_announce) {
        LogLine("window raised");
    }
    ++m_raiseCount;
}

void CHeadlessBackend::OnWindowTitle(std::u16string_view title)
{
    std::lock_guard lock(m_mutex);
    m_title = std::u16string(title);
}

std::vector<std::uint16_t> CHeadlessBackend::FrameBuffer() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}

int CHeadlessBackend::FrameWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_frameWidth;
}

int CHeadlessBackend::FrameHeight() const
{
    std::lock_guard lock(m_mutex);
    return m_frameHeight;
}

// Counts presents on both paths, whole frames and view rectangles.
int CHeadlessBackend::PresentCount() const
{
    std::lock_guard lock(m_mutex);
    return m_presentCount;
}

void CHeadlessBackend::QueueMessageBoxAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<CShownMessageBox> CHeadlessBackend::ShownMessageBoxes() const
{
    std::lock_guard lock(m_mutex);
    return m_shownBoxes;
}

bool CHeadlessBackend::IsWindowShown() const
{
    std::lock_guard lock(m_mutex);
    return m_windowShown;
}

bool CHeadlessBackend::IsWindowMinimised() const
{
    std::lock_guard lock(m_mutex);
    return m_windowMinimised;
}

int CHeadlessBackend::RaiseCount() const
{
    std::lock_guard lock(m_mutex);
    return m_raiseCount;
}

std::u16string CHeadlessBackend::WindowTitle() const
{
    std::lock_guard lock(m_mutex);
    return m_title;
}

// Answers false until KeepView has made a view. The pointer handed out is used after the lock is
// gone and stays good until KeepView assigns the pixels anew, so KeepView must not run during a
// present.
bool CHeadlessBackend::LockViewSurface(KtViewSurface* view)
{
    std::lock_guard lock(m_mutex);
    if (m_view.empty()) {
        return false;
    }
    view->pixels = reinterpret_cast<std::uint8_t*>(m_view.data());
    view->width = m_viewWidth;
    view->height = m_viewHeight;
    // Four bytes for each pixel and no padding: a view 480 wide has a pitch of 1920.
    view->pitchBytes = m_viewWidth * 4;
    view->turnAngle = m_viewTurn;
    view->scale = m_viewScale;
    return true;
}

void CHeadlessBackend::PresentViewRects(const RECT* rects, int count)
{
    std::lock_guard lock(m_mutex);
    // Replaces the rectangles of the previous present; they do not add up.
    m_lastViewRects.assign(rects, rects + count);
    ++m_viewPresents;
    ++m_presentCount;
}

void CHeadlessBackend::KeepView()
{
    const CDeviceProfile& profile = DeviceProfile();
    int width = 0, height = 0;
    FrameViewSize(profile.frameWidth, profile.frameHeight, profile.viewAngle, &width, &height);
    std::lock_guard lock(m_mutex);
    // A scale below 1 in the profile counts as 1, so the view cannot shrink to nothing through it.
    // With a size of 240 x 320 and scale 2 the view is 480 x 640, or 307200 pixels.
    m_viewScale = std::max(profile.viewScale, 1);
    m_viewWidth = width * m_viewScale;
    m_viewHeight = height * m_viewScale;
    m_viewTurn = profile.viewAngle;
    // Starts the view all zero, also when an earlier one existed. The view's own count and
    // rectangles restart with it, while m_presentCount runs on.
    m_view.assign(static_cast<std::size_t>(m_viewWidth) * static_cast<std::size_t>(m_viewHeight), 0);
    m_viewPresents = 0;
    m_lastViewRects.clear();
}

std::vector<std::uint32_t> CHeadlessBackend::View() const
{
    std::lock_guard lock(m_mutex);
    return m_view;
}

int CHeadlessBackend::ViewWidth() const
{
    std::lock_guard lock(m_mutex);
    return m_viewWidth;
}

int CHeadlessBackend::ViewHeight() const
{
    std::lock_guard lock(m_mutex);
    return m_viewHeight;
}

int CHeadlessBackend::ViewPresentCount() const
{
    std::lock_guard lock(m_mutex);
    return m_viewPresents;
}

std::vector<RECT> CHeadlessBackend::LastPresentedViewRects() const
{
    std::lock_guard lock(m_mutex);
    return m_lastViewRects;
}
