/*
 * Sets up a small application with a window and canvas on a temporary device root, and runs one
 * table screen on it at a time. Starting a game replaces the board, shows it and lets the harness
 * settle before the caller gets it. Modal boxes are answered from an application timer through a
 * function kept at file scope, so there is one answerer at a time, shared by the fixture and the
 * free functions.
 */
#include "tests/game/support/table_fixture.h"

#include "engine/match_state.h"
#include "framework/app/app_globals.h"
#include "framework/app/entry.h"
#include "framework/canvas/canvas.h"
#include "framework/render/surface.h"
#include "framework/screens/screen.h"
#include "platform/device.h"
#include "platform/messages.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// Empty means that boxes are left alone.
std::function<int(int)> s_answer;

// Looks up the box over the current board, asks for a button id and posts a tap at that button's
// middle; a button at x 100 with width 40 is tapped at x 120. A tick that finds no board, modal
// box or such button does nothing, and a later tick tries again.
void AnswerTimer(CKtApp*, UINT, DWORD)
{
    CGameBoardScreen* board = CGameBoardScreen::Current();
    if (board == nullptr || !s_answer) return;
    CKtScreen* box = board->GetOverlay();
    if (box == nullptr || !box->IsModal()) return;
    const int buttonId = s_answer(box->GetId());
    CKtControl* button = box->FindChild(buttonId);
    if (button == nullptr) return;
    POINT at{};
    button->GetScreenPos(&at);
    const LPARAM point = MAKELPARAM(at.x + button->GetWidth() / 2, at.y + button->GetHeight() / 2);
    // Posted rather than handled here, so the tap reaches the box through its own message loop
    // after this callback has returned.
    PostMessageW(GetAppWindow(), WM_LBUTTONDOWN, 1, point);
    PostMessageW(GetAppWindow(), WM_LBUTTONUP, 0, point);
}

}  // namespace

void CTableTestApp::GetCreateParams(KtCreateParams* params)
{
    params->title = u"Table";
    params->windowClass = u"TableTestApplication";
    params->width = 320;
    params->height = 240;
    params->orientation = 1;
}

CFakeTableShell::CFakeTableShell() { m_skin.Load(nullptr, 102); }

CTableFixture::CTableFixture()
{
    char pattern[] = "/tmp/kuvo-table-XXXXXX";
    m_root = mkdtemp(pattern);
    setenv("KUVO_DEVICE_ROOT", (m_root + "/device").c_str(), 1);
    SetDeviceProfileForTesting(FindDeviceProfile("landscape"));
    const KtCreateParams params = PrepareCreateParams(&m_app);
    RegisterMainWindowClass(nullptr, params);
    m_window = CreateMainWindow(nullptr, params, &m_app);
    m_app.SetParams(params);
    m_app.ComputeScreenAngle();
    m_app.SetCanvas(new CKtCanvas(320, 240));
    m_harness.RunUntilIdle();
    // The match is global, so whatever an earlier test left in it must go.
    g_match.ResetToLoadValues();
}

CTableFixture::~CTableFixture()
{
    // The answer function may refer to the test's locals and would outlive them at file scope.
    StopAnsweringTableBoxes(m_app);
    // The board goes while the match, the device root and the application are still in place.
    m_board.reset();
    g_match.ResetToLoadValues();
    SetDeviceProfileForTesting(nullptr);
    unsetenv("KUVO_DEVICE_ROOT");
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

CKtCanvas* CTableFixture::Canvas() const { return m_app.GetCanvas(); }

CGameBoardScreen& CTableFixture::StartGame(enGameType type)
{
    CGameParams params;
    params.gameType = type;
    m_board = std::make_unique<CGameBoardScreen>(m_shell, kModeComputer, params);
    m_board->Show();
    m_harness.RunUntilIdle();
    return *m_board;
}

CGameBoardScreen& CTableFixture::StartOnlineGame(enGameType type, std::int32_t turnLimit)
{
    CGameParams params;
    params.gameType = type;
    params.turnTimeLimit = turnLimit;
    m_board = std::make_unique<CGameBoardScreen>(m_shell, kModeOnline, params);
    m_board->Show();
    m_harness.RunUntilIdle();
    return *m_board;
}

bool CTableFixture::RunShotToRest()
{
    // Resting balls alone are not enough: the shot timer must be gone too, or the shot would still
    // be in progress. The last argument bounds the wait.
    return m_harness.RunUntil(
        [this] { return m_board->Game()->AllBallsAtRest() && !m_app.AppTimers().contains(CGameBoardScreen::kShotTimerId); },
        60000);
}

std::uint32_t CTableFixture::Pixel(int x, int y) const
{
    const COLORREF c = Canvas()->GetSurface()->GetPixel(x, y);
    // COLORREF keeps red in the low byte, so red and blue change places: 0x0000FF becomes
    // 0xFF0000.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void CTableFixture::AnswerBoxesWith(std::function<int(int boxId)> answer) { AnswerTableBoxesWith(m_app, std::move(answer)); }

void AnswerTableBoxesWith(CKtApp& app, std::function<int(int boxId)> answer)
{
    s_answer = std::move(answer);
    // The id must match the one killed in StopAnsweringTableBoxes.
    app.SetTimer(90, 100, &AnswerTimer);
}

void StopAnsweringTableBoxes(CKtApp& app)
{
    app.KillTimer(90);
    s_answer = nullptr;
}
