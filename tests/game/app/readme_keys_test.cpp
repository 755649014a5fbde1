// README's table of the keys the screens take, held against the game: on each screen a player
// reaches with the mouse, every key that README lists for it changes what the screen shows, and
// every other key of the device (Escape, Enter, the soft keys, the arrows) leaves the screen as it
// was. So README never promises a key a screen does not take, nor leaves one out.
#include "framework/widgets/control.h"
#include "game/app/message_box.h"
#include "game/menu/main_menu_screen.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <tuple>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SKey {
    const char* name;  // as README names it
    WPARAM code;
};
// In an order that gives each arrow something to do where it is taken: Help opens on a page that
// needs no scrolling, so right turns to one that does, down and up scroll it, and left turns back.
const SKey kKeys[] = {
    {"Escape", 27}, {"Enter", 13}, {"F1", 112}, {"F2", 113}, {"right", 39}, {"down", 40}, {"up", 38}, {"left", 37},
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The rows of README's key table as (keys, where), lower-cased.
std::vector<std::pair<std::string, std::string>> ReadmeKeyRows()
{
    std::ifstream file(std::string(KUVO_SOURCE_DIR) + "/README.md");
    std::vector<std::pair<std::string, std::string>> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(file, line)) {
        if (line.rfind("| keys | where | what |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable) continue;
        if (line.empty() || line[0] != '|') break;
        if (line.rfind("|---", 0) == 0) continue;
        std::vector<std::string> cells;
        std::stringstream cellsOf(line.substr(1));
        std::string cell;
        while (std::getline(cellsOf, cell, '|')) cells.push_back(Lower(cell));
        if (cells.size() >= 2) rows.push_back({cells[0], cells[1]});
    }
    return rows;
}

// Whether README says the key does something on the screen README calls `screen`.
bool ReadmeSaysActs(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& screen,
                    const std::string& key)
{
    for (const auto& [keys, where] : rows) {
        const bool here = where.find("everywhere") != std::string::npos || where.find(Lower(screen)) != std::string::npos;
        if (here && keys.find(Lower(key)) != std::string::npos) return true;
    }
    return false;
}

// What a player sees: the presented frame and which screen and box are up.
struct SView {
    std::vector<std::uint16_t> frame;
    CKtObject* overlay = nullptr;
    CMessageBox* box = nullptr;
    bool operator==(const SView&) const = default;
};

class CKeysOnScreens {
public:
    explicit CKeysOnScreens(CGameFixture& game) : m_game(game), m_rows(ReadmeKeyRows()) {}

    bool HasTable() const { return !m_rows.empty(); }

    // Presses every key on the screen as it stands and checks each against README.
    void Check(const std::string& screen)
    {
        for (const SKey& key : kKeys) {
            SCOPED_TRACE(screen + ": " + key.name);
            const SView before = View();
            m_game.Harness().PressKey(key.code);
            const bool acted = !(View() == before);
            EXPECT_EQ(acted, ReadmeSaysActs(m_rows, screen, key.name))
                << (acted ? "the key acts, README does not say so" : "README says the key acts, it does not");
        }
    }

private:
    SView View()
    {
        m_game.Harness().RunUntilIdle();
        CMainMenuScreen* menu = m_game.App().m_pMainMenu;
        return {m_game.Harness().FrameBuffer(), menu != nullptr ? menu->GetOverlay() : nullptr, ShownMessageBox(m_game.App())};
    }

    CGameFixture& m_game;
    std::vector<std::pair<std::string, std::string>> m_rows;
};

void TapControl(CGameFixture& game, CKtControl* control)
{
    ASSERT_NE(control, nullptr);
    POINT position;
    control->GetScreenPos(&position);
    TapAt(game.Harness(), position, control->GetWidth(), control->GetHeight());
}

TEST(ReadmeKeys, EveryScreenTakesTheKeysReadmeGivesItAndNoOthers)
{
    CGameFixture game;
    ASSERT_TRUE(game.Start());
    game.RunToMainMenu();
    CKeysOnScreens keys(game);
    ASSERT_TRUE(keys.HasTable()) << "README has no table of the keys the screens take";
    CMainMenuScreen* menu = game.App().m_pMainMenu;

    keys.Check("main menu");

    // Options and Help run modally over the menu: checked from inside their own loops, then left
    // with their Back button.
    for (const auto& [screen, button, back] :
         {std::tuple{"Options", int{CMainMenuScreen::ID_OPTIONS}, 10}, std::tuple{"Help", int{CMainMenuScreen::ID_HELP}, 0}}) {
        bool checked = false;
        RunLater(50, [&, screen = std::string(screen), back = back] {
            auto* shown = dynamic_cast<CKtScreen*>(menu->GetOverlay());
            ASSERT_NE(shown, nullptr) << screen;
            keys.Check(screen);
            checked = true;
            if (back != 0) {
                TapControl(game, shown->FindChild(back));
            } else {
                shown->EndModal(2);
            }
        });
        TapControl(game, menu->FindChild(button));
        EXPECT_TRUE(checked) << screen;
    }

    // The table, and the table with its menu open.
    TapControl(game, menu->FindChild(CMainMenuScreen::ID_STANDALONE));
    ASSERT_NE(game.App().m_pBoard, nullptr);
    ASSERT_TRUE(game.App().m_pBoard->IsShown());
    keys.Check("table");
    game.Harness().Tap(10, 48);  // The menu tab.
    keys.Check("table menu");
    game.Harness().Tap(10, 48);

    // A message box: the exit question, answered No once the keys are through.
    game.Harness().Tap(10, 48);
    game.Harness().Tap(40, 58);  // The table menu's main menu.
    ASSERT_TRUE(menu->IsShown());
    bool asked = false;
    RunLater(50, [&] {
        CMessageBox* box = ShownMessageBox(game.App());
        ASSERT_NE(box, nullptr);
        keys.Check("message box");
        asked = true;
        box->EndModal(IDNO);
    });
    TapControl(game, menu->FindChild(CMainMenuScreen::ID_EXIT));
    EXPECT_TRUE(asked);
    game.Close();
}

}  // namespace
