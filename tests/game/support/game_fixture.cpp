/*
 * Runs the real game inside a test, with its sound replaced by recorders, and lets tests act while
 * the game's own loops are running. Constructing the fixture clears the shared logs and installs
 * the sound hooks, which must happen before Start, because starting the game creates the effect
 * output. Close ends the game through its window, and the destructor does so if the test has not,
 * then puts the global factories, hooks and environment back. The logs are static, so only one
 * fixture can be in use at a time.
 */
#include "tests/game/support/game_fixture.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/screens/screen.h"
#include "framework/widgets/control.h"
#include "game/app/message_box.h"
#include "game/menu/splash_screen.h"
#include "game/sound/device_sound.h"
#include "game/sound/sound_hooks.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "tests/framework/support/later_actions.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Only the address matters: it is handed to the startup as the module.
int s_moduleMarker = 0;
// Carries the newest output from the hook, a plain function without a fixture to write to, over to
// Start.
CRecordingEffectOutput* s_nextOutput = nullptr;

// The caller owns the output; s_nextOutput merely points to it and dangles once the owner is gone.
std::unique_ptr<IEffectOutput> MakeRecordingOutput()
{
    auto output = std::make_unique<CRecordingEffectOutput>();
    s_nextOutput = output.get();
    return output;
}

// Plays nothing but counts itself in and out of the log, so a test can see music that was never
// released or was started twice.
class CFakeMenuMusic : public IMenuMusic {
public:
    CFakeMenuMusic() { ++CGameFixture::Music().alive; }
    ~CFakeMenuMusic() override { --CGameFixture::Music().alive; }
    BOOL Stop(BOOL fade) override
    {
        CGameFixture::Music().stops.push_back(fade != 0);
        // Stopped at once, even when a fade was asked for, so nothing has to wait for one.
        m_stopped = true;
        return 1;
    }
    BOOL IsStopped() const override { return m_stopped; }

private:
    bool m_stopped = false;
};

std::unique_ptr<IMenuMusic> StartFakeMusic()
{
    ++CGameFixture::Music().starts;
    return std::make_unique<CFakeMenuMusic>();
}

}  // namespace

void RunLater(std::uint64_t afterMs, std::function<void()> action) { RunLaterFrom(200, afterMs, std::move(action)); }

// Runs the step every 20 ms until it returns true. The step is copied into each action, so the
// caller's own may go out of scope.
void PollLater(std::function<bool()> step)
{
    RunLater(20, [step] {
        if (!step()) PollLater(step);
    });
}

// Walks from the current screen up through its overlays and returns the first message box met, or
// null when there is none.
CMessageBox* ShownMessageBox(CGameApp& game)
{
    for (CKtObject* screen = game.GetCurrentScreenObject(); screen != nullptr; screen = screen->GetOverlayObject())
        if (auto* box = dynamic_cast<CMessageBox*>(screen)) return box;
    return nullptr;
}

// Posts a press and release at the button's middle. They are handled only when the game next takes
// messages, so this works while a modal box is running.
void TapBoxButton(CKtScreen* box, int buttonId)
{
    CKtControl* button = box->FindChild(buttonId);
    ASSERT_NE(button, nullptr);
    POINT at{};
    button->GetScreenPos(&at);
    const LPARAM point = MAKELPARAM(at.x + button->GetWidth() / 2, at.y + button->GetHeight() / 2);
    PostMessageW(GetAppWindow(), WM_LBUTTONDOWN, 1, point);
    PostMessageW(GetAppWindow(), WM_LBUTTONUP, 0, point);
}

void TapAt(CHeadlessHarness& harness, const POINT& position, int width, int height)
{
    harness.Tap(position.x + width / 2, position.y + height / 2);
}

CMusicLog& CGameFixture::Music()
{
    static CMusicLog log;
    return log;
}

CDeviceLog& CGameFixture::Device()
{
    static CDeviceLog log;
    return log;
}

CGameFixture::CGameFixture() : m_savedFactories(ScreenFactories())
{
    setenv("KUVO_RUNTIME_DIR", m_runtime.Path().c_str(), 1);
    // The logs outlive each fixture, so they are emptied here.
    Music() = CMusicLog{};
    Device() = CDeviceLog{};
    KtGameSoundHooks& hooks = GameSoundHooks();
    hooks = KtGameSoundHooks{};
    hooks.makeEffectOutput = &MakeRecordingOutput;
    hooks.startMenuMusic = &StartFakeMusic;
    hooks.volumeUp = [](DWORD) -> BOOL { return ++Device().volumeUps, 1; };
    hooks.volumeDown = [](DWORD) -> BOOL { return ++Device().volumeDowns, 1; };
    hooks.playSystemSound = [](LPCWSTR) { ++Device().systemSounds; };
    hooks.setKeyClick = [](bool focused) -> LONG { return Device().keyClicks.push_back(focused), 0; };
    CSplashScreen::ResetFirstDraw();
}

CGameFixture::~CGameFixture()
{
    // A test may call Close itself; m_finished keeps the game from being ended twice.
    if (m_started && !m_finished) Close();
    // Actions still waiting may refer to objects of this test and must not run in the next.
    ForgetLaterActions();
    ScreenFactories() = m_savedFactories;
    GameSoundHooks() = DeviceSoundHooks();
    unsetenv("KUVO_RUNTIME_DIR");
}

bool CGameFixture::Start()
{
    // Cleared first so that an output of an earlier start cannot be mistaken for this one's.
    s_nextOutput = nullptr;
    m_started = m_startup.Start(&s_moduleMarker, nullptr) == EStartResult::Started;
    m_effects = s_nextOutput;
    // If no output was made, an unused recorder stands in, so m_effects is never null after Start.
    if (m_effects == nullptr) {
        static CRecordingEffectOutput unused;
        m_effects = &unused;
    }
    return m_started && IsWindow(m_app.GetWindow());
}

void CGameFixture::Close()
{
    if (IsWindow(m_app.GetWindow())) PostMessageW(m_app.GetWindow(), WM_CLOSE, 0, 0);
    // The posted WM_CLOSE takes effect only here, so the loop has to run before Finish.
    m_harness.RunUntilIdle();
    m_startup.Finish();
    m_finished = true;
}

void CGameFixture::RunToMainMenu()
{
    m_harness.RunUntil([this] { return m_app.m_pSplash == nullptr && m_app.m_pMainMenu != nullptr; });
}

// Asks for the size first and then for the data. A missing key or value gives no bytes; exists
// tells that from a value that is stored but empty.
std::vector<std::uint8_t> ReadGameValue(const char16_t* name, bool* exists)
{
    std::vector<std::uint8_t> bytes;
    HKEY key = nullptr;
    bool found = false;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD size = 0;
        DWORD type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            bytes.resize(size);
            found = RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
        }
        RegCloseKey(key);
    }
    if (exists != nullptr) *exists = found;
    return bytes;
}

// Creates the game's key if needed, so a test can store a value before the game has ever run.
void WriteGameValue(const char16_t* name, const std::vector<std::uint8_t>& bytes)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

// Looks for a message box every 20 ms, notes its text and answers OK, then arms itself again. It
// stops after 1500 rounds, about 30 seconds, so it cannot keep a loop busy forever. The actions
// hold this object's address, so it must outlive them.
void CMessageBoxAnswerer::Arm()
{
    RunLater(20, [this] {
        if (CMessageBox* box = ShownMessageBox(m_game.App()); box != nullptr) {
            m_texts.push_back(box->Text());
            box->EndModal(IDOK);
        }
        if (++m_rounds < 1500) Arm();
    });
}
