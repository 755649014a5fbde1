#include "tests/online/support/link_fixture.h"

#include "framework/app/framework_messages.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"

#include <chrono>
#include <thread>

namespace {

LRESULT LinkWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == KTM_NETPACKAGE) {
        // A package message can be dispatched when there is no link; it is then dropped and still
        // answered with 0.
        if (CKtNetLink* link = CKtNetLink::Instance()) link->DispatchPackage();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

CLinkWindow::CLinkWindow()
{
    WNDCLASSW windowClass;
    windowClass.lpfnWndProc = LinkWindowProc;
    windowClass.lpszClassName = u"LinkTestWindow";
    RegisterClassW(&windowClass);
    m_window = CreateWindowExW(0, u"LinkTestWindow", u"link", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
}

CLinkWindow::~CLinkWindow()
{
    // The window goes before its class, because Win32 refuses to unregister a class that still has
    // a window.
    DestroyWindow(m_window);
    UnregisterClassW(u"LinkTestWindow", nullptr);
}

int CLinkWindow::PumpAndCount()
{
    int count = 0;
    MSG message {};
    // The filter takes only package messages for this window; others stay queued and uncounted.
    while (PeekMessageW(&message, m_window, KTM_NETPACKAGE, KTM_NETPACKAGE, PM_REMOVE)) {
        DispatchMessageW(&message);
        ++count;
    }
    return count;
}

bool CLinkWindow::PumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Pumping comes before the check and the check before the deadline, so even a timeout of 0
        // gets one full round.
        PumpAndCount();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

unsigned CRecordingClient::Send(const NetMessage* message)
{
    Sent entry;
    entry.type = message->GetType();
    entry.priority = message->GetPriority();
    for (std::uint32_t i = 0; i < message->ChunkCount(); ++i) {
        const std::uint8_t* data = nullptr;
        std::uint32_t length = 0;
        message->GetChunks().GetAt(i, &data, &length);
        entry.chunks.push_back(message->ChunkText(i));
        entry.lengths.push_back(length);
        // The text goes into chunks for every message; only chunk 1 of type 10 is also kept byte
        // for byte.
        if (entry.type == 10 && i == 1) entry.payload.assign(data, data + length);
    }
    sent.push_back(std::move(entry));
    return 1;
}

LRESULT CRecordingListener::OnNetPackage(CKtNetLink*, NetMessage* message)
{
    seen.push_back("message " + message->ChunkText(0));
    Message entry;
    entry.type = message->GetType();
    for (std::uint32_t i = 0; i < message->ChunkCount(); ++i)
        entry.chunks.push_back(message->ChunkText(i));
    if (entry.type == 10) {
        const std::span<const std::uint8_t> payload = SeatDataPayload(*message);
        entry.payload.assign(payload.begin(), payload.end());
    }
    messages.push_back(std::move(entry));
    // Runs after recording, so the callback already finds this message through Last and CountOf.
    if (onMessage) onMessage(*message);
    return 1;
}

LRESULT CRecordingListener::OnNetError(CKtNetLink*, NetError* error)
{
    seen.push_back("error " + std::to_string(error->GetCode()));
    return 1;
}

LRESULT CRecordingListener::OnNetReply(CKtNetLink*, NetInformation* information)
{
    seen.push_back("reply " + std::to_string(information->GetCode()));
    return 1;
}

const CRecordingListener::Message* CRecordingListener::Last(std::int32_t type) const
{
    // Searches from the newest back. The pointer leads into messages, so it may dangle once
    // another message is recorded.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->type == type) return &*it;
    return nullptr;
}

std::size_t CRecordingListener::CountOf(std::int32_t type) const
{
    std::size_t count = 0;
    for (const Message& message : messages)
        count += message.type == type ? 1 : 0;
    return count;
}
