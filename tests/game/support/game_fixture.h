// The game on the headless device: a fresh device root and runtime folder, the headless harness
// on the virtual clock, and a CGameApp started and ended through the entry's own steps.
#pragma once

#include "framework/app/entry.h"
#include "game/app/game_app.h"
#include "game/app/screen_factories.h"
#include "game/sound/effect_output.h"
#include "platform/headless/harness.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/temp_dir.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CKtScreen;
class CMessageBox;

// An effect output that records what it is asked to play; voice states are set by the test.
class CRecordingEffectOutput : public IEffectOutput {
public:
    struct CPlayed {
        int voice;
        DWORD startMs;
        DWORD endMs;
    };
    BOOL LoadFile(LPCWSTR, DWORD) override { return 1; }
    BOOL LoadResource(HMODULE, UINT id, LPCWSTR, DWORD) override
    {
        m_loadedId = id;
        return 1;
    }
    DWORD GetVoiceState(int voice) const override { return m_states[voice]; }
    void PlayClip(int voice, DWORD startMs, DWORD endMs) override { m_played.push_back({voice, startMs, endMs}); }

    DWORD m_states[3] = {0, 0, 0};
    std::vector<CPlayed> m_played;
    UINT m_loadedId = 0;
};

// What happened to the menu music: starts, and the stops with their fade flag.
struct CMusicLog {
    int starts = 0;
    std::vector<bool> stops;  // Fade flag of each stop.
    int alive = 0;            // Players not yet deleted.
};

// Key clicks and volume steps the screens asked for.
struct CDeviceLog {
    std::vector<bool> keyClicks;
    int volumeUps = 0;
    int volumeDowns = 0;
    int systemSounds = 0;
};

// The game application with the memory figure of the start-up test under the test's control.
class CTestGameApp : public CGameApp {
public:
    DWORD AvailablePhysicalMemory() const override { return m_freeMemory; }
    DWORD m_freeMemory = 64u << 20;
};

class CGameFixture {
public:
    CGameFixture();
    ~CGameFixture();
    CGameFixture(const CGameFixture&) = delete;
    CGameFixture& operator=(const CGameFixture&) = delete;

    // Starts the game as the program does (up to OnInit); false when it did not start.
    bool Start();
    // Closes the main window as the instance channel's "close" does and runs the game's exit.
    void Close();
    // Lets the splash's time run out so the main menu is current.
    void RunToMainMenu();

    CHeadlessHarness& Harness() { return m_harness; }
    CTestGameApp& App() { return m_app; }
    // The effects played since the game started (the application's sound player records them).
    CRecordingEffectOutput& Effects() { return *m_effects; }
    const CDeviceRootEnv& Root() const { return m_root; }
    static CMusicLog& Music();
    static CDeviceLog& Device();

private:
    CHeadlessHarness m_harness;
    CDeviceRootEnv m_root;
    CTempDir m_runtime;
    CTestGameApp m_app;
    CKtStartup m_startup;
    CRecordingEffectOutput* m_effects = nullptr;
    KtScreenFactories m_savedFactories;  // As registered by the program's screens; put back at the end.
    bool m_started = false;
    bool m_finished = false;
};

// Answers every message box that comes up while the game runs its loops for the next half minute,
// noting the texts. Made once the game has started.
class CMessageBoxAnswerer {
public:
    explicit CMessageBoxAnswerer(CGameFixture& game) : m_game(game) { Arm(); }
    const std::vector<std::u16string>& Texts() const { return m_texts; }

private:
    void Arm();

    CGameFixture& m_game;
    std::vector<std::u16string> m_texts;
    int m_rounds = 0;
};

// Runs the action once, afterMs from now, from whatever message loop runs then (a modal box's
// included), so a test can act while a box waits.
void RunLater(std::uint64_t afterMs, std::function<void()> action);
// Runs the step every 20 ms from whatever message loop runs then, until it answers true.
void PollLater(std::function<bool()> step);
// The game's message box over its current screen (following the overlays), or null.
CMessageBox* ShownMessageBox(CGameApp& game);
// Taps a button of the modal box over the current screen as a player would: the press and the
// release at its middle go to the main window, so they reach the box from whatever loop runs then.
void TapBoxButton(CKtScreen* box, int buttonId);
// Taps the middle of a widget given by its screen position and size.
void TapAt(CHeadlessHarness& harness, const POINT& position, int width, int height);

// Registry helpers of the game key.
std::vector<std::uint8_t> ReadGameValue(const char16_t* name, bool* exists = nullptr);
void WriteGameValue(const char16_t* name, const std::vector<std::uint8_t>& bytes);
