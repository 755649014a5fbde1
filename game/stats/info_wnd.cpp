/*
 * Shows a small window with either the facts of the table or the figures and picture of one
 * player. The constructor builds the children for the chosen view from skin items and loads the
 * stored statistics. SetPicture, AddTurnTime and CountGame then change only members and
 * statistics. Draw converts the current facts into label texts and a picture just before painting,
 * so changes appear at the next draw. An own seat of -1 marks a watcher, for whom no games or turn
 * times are counted.
 */
#include "game/stats/info_wnd.h"

#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/label.h"
#include "framework/controls/picture.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/avatars/avatar_store.h"
#include "game/text/player_name.h"
#include "framework/app/framework_messages.h"
#include "platform/base/utf16.h"

#include <cstdio>
#include <string>

namespace {

constexpr COLORREF kTextColour = 65278;
constexpr UINT kTextFormat = 4;
constexpr std::size_t kShownNameLength = 8;

struct LabelPlace {
    int id;
    int y;
    int textX;
    int textY;
};
constexpr LabelPlace kTableLabels[] = {{16, 50, 35, 28}, {17, 70, 10, 48}, {18, 90, 17, 68}};
constexpr LabelPlace kPlayerLabels[] = {{11, 50, 10, 68}, {12, 70, 37, 78}, {13, 90, 33, 88}, {14, 110, 9, 98}, {15, 110, 14, 108}};

// The format must take exactly one long long. The buffer holds 63 characters and the ending zero;
// longer text is cut.
std::u16string Printf(const char* format, long long value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return Utf8ToUtf16(text);
}

// Called while the base class is being constructed, so it works from the skin alone. Right and
// bottom are inclusive: x 10 with width 100 gives a right edge of 109. Without a skin the result
// is 0, 0, -1, 0.
RECT RectOf(CKtSkinData* skin)
{
    POINT position{0, 0};
    int width = 0;
    int height = 0;
    POINT backdrop{0, 0};
    int backdropWidth = 0;
    int backdropHeight = 0;
    if (skin != nullptr) {
        skin->GetPosition("wndInfoTable", &position);
        skin->GetPixels("wndInfoTable", &width, &height);
        skin->GetPosition("wndInfoBackground", &backdrop);
        skin->GetPixels("wndInfoBackground", &backdropWidth, &backdropHeight);
    }
    // From the background item's place, its width across and down to the bottom of the backdrop.
    const int bottom = std::max(backdrop.y + backdropHeight - 1, position.y);
    return RECT{position.x, position.y, position.x + width - 1, bottom};
}

// Without a skin the picture is still added, with zero size and no bitmap, so the child id exists
// either way.
CKtPicture* AddPicture(CKtContainer* parent, int id, int x, int y, CKtSkinData* skin, const char* item)
{
    int width = 0;
    int height = 0;
    COLORREF key = 0xFFFFFFFF;
    CSurface* bitmap = nullptr;
    if (skin != nullptr) {
        skin->GetPixels(item, &width, &height);
        skin->GetColorKey(item, &key);
        bitmap = skin->GetBitmap(item);
    }
    auto* picture = new CKtPicture(id, x, y, width, height, bitmap, parent);
    picture->SetColorKey(key);
    parent->AddChild(static_cast<unsigned>(id), picture);
    return picture;
}

}  // namespace

CInfoWnd::CInfoWnd(int id, int view, CKtObject* parent, CKtSkinData* mainSkin, CKtSkinData* avatarSkin, CAvatarStore* avatars)
    : CKtContainer(id, RectOf(mainSkin), nullptr, parent), m_view(view), m_mainSkin(mainSkin), m_avatars(avatars)
{
    // Skin positions share the coordinate system of the window's own rectangle, while children are
    // placed relative to the window. Hence the subtraction below: an item at x 60 in a window
    // whose left is 50 goes to x 10.
    const RECT& own = *GetRect();
    AddPicture(this, ID_BACKGROUND, 0, 0, mainSkin, view == VIEW_TABLE ? "wndInfoTable" : "wndInfoPlayer");
    POINT backdrop{0, 0};
    if (mainSkin != nullptr) mainSkin->GetPosition("wndInfoBackground", &backdrop);
    AddPicture(this, ID_BACKDROP, backdrop.x - own.left, backdrop.y - own.top, mainSkin, "wndInfoBackground");

    POINT ok{0, 0};
    int okWidth = 0;
    int okHeight = 0;
    COLORREF okKey = 0xFFFFFFFF;
    if (mainSkin != nullptr) {
        mainSkin->GetPosition("wndInfoOk", &ok);
        mainSkin->GetPixels("wndInfoOk", &okWidth, &okHeight);
        mainSkin->GetColorKey("wndInfoOk", &okKey);
    }
    // The player view puts the button 6 units lower than the skin position says.
    auto* button = new CKtButton(ID_OK, ok.x - own.left, ok.y - own.top + (view == VIEW_PLAYER ? 6 : 0), okWidth, okHeight, this);
    if (mainSkin != nullptr) {
        button->SetImage(mainSkin->GetBitmap("wndInfoOk"));
        button->SetActiveImage(mainSkin->GetBitmap("wndInfoOkActive"));
        button->SetHoverImage(mainSkin->GetBitmap("wndInfoOkActive"));
    }
    button->SetColorKey(okKey);
    button->SetNotify(this, &CInfoWnd::OnOk);
    AddChild(ID_OK, button);

    const int width = GetWidth();
    const int height = GetHeight();
    const int fontHeight = view == VIEW_TABLE ? 12 : 10;
    // Generic because the two tables are arrays of different lengths, three labels for the table
    // view and five for the player view.
    auto addLabels = [&](const auto& places) {
        for (const LabelPlace& place : places) {
            auto* label = new CKtLabel(place.id, 5, place.y, width, height, this);
            label->SetFont(u"Arial", fontHeight, 5, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, 0, 0);
            label->SetTextColor(kTextColour);
            label->SetBackgroundColor(0);
            label->SetTextFormat(kTextFormat);
            label->SetTextRect(place.textX, place.textY, width, height);
            AddChild(static_cast<unsigned>(place.id), label);
        }
    };
    if (view == VIEW_TABLE) {
        addLabels(kTableLabels);
    } else {
        addLabels(kPlayerLabels);
        // Only a starting image: Draw and ShowPicture replace it with the result of PlayerPicture.
        CSurface* first = avatarSkin != nullptr ? avatarSkin->GetBitmap("avatar00L") : nullptr;
        auto* picture = new CKtPicture(ID_PICTURE, 34, 19, CAvatarStore::kLargeWidth, CAvatarStore::kLargeHeight, first, this);
        AddChild(ID_PICTURE, picture);
    }
    // False loads the statistics; CountGame passes true to save them.
    m_stats.LoadSave(false);
}

LRESULT CInfoWnd::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    // Only the two focus messages are marked as handled. The result is 0 in every case, and
    // handled may be null.
    if ((message == KTM_SETFOCUS || message == KTM_KILLFOCUS) && handled != nullptr) *handled = 1;
    return 0;
}

LRESULT CInfoWnd::OnOk(void* popup, CKtApp* app, CKtControl* button, int code)
{
    // The cast relies on the constructor having registered this window as the receiver of the
    // button's notification. The window does not close itself here; the parent gets kClosedCode
    // and decides.
    auto* info = static_cast<CInfoWnd*>(popup);
    int handled = 0;
    NotifyParent(info, kClosedCode, &handled);
    return 1;
}

void CInfoWnd::SetPicture(int avatarIndex, int opponentPicture)
{
    // An argument of -1 keeps the current value, so (5, -1) changes only the avatar index and (-1,
    // 5) only the opponent's picture.
    if (avatarIndex != -1) m_avatarIndex = avatarIndex;
    if (opponentPicture != -1) m_opponentPicture = opponentPicture;
}

void CInfoWnd::AddTurnTime(std::uint32_t seconds)
{
    if (m_facts.ownSeat == -1) return;
    m_stats.AddTurnTime(seconds);
}

void CInfoWnd::CountGame(bool won)
{
    if (m_facts.ownSeat == -1) return;
    // Online results are only added to counters in this window and return before the save. Games
    // against the computer go into the statistics, which are saved at once so that the result
    // outlasts the window.
    if (m_facts.online) {
        ++(won ? m_onlineWins : m_onlineLosses);
        return;
    }
    m_stats.CountComputerGame(won, m_facts.aiLevel == 1);
    m_stats.LoadSave(true);
}

CSurface* CInfoWnd::PlayerPicture() const
{
    if (m_avatars == nullptr) return nullptr;
    // Indexes from 13 on refer first to the store's online pictures, counted from 0: index 15 asks
    // for online picture 2. If that one is not there, the same index is looked up among the large
    // avatars, as lower indexes are directly.
    auto avatarOrSlot = [this](int index) {
        CSurface* online = index >= 13 ? m_avatars->GetOnlineLarge(index - 13) : nullptr;
        return online != nullptr ? online : m_avatars->GetLarge(index);
    };
    // A seated player's own view takes the large avatar directly, without trying the online
    // pictures or the bot images.
    if (!m_opponentView && m_facts.ownSeat != -1) return m_avatars->GetLarge(m_avatarIndex);
    // A watcher's own view is seat 1's player, who may be the server's bot.
    const int picture = m_opponentView ? m_opponentPicture : m_avatarIndex;
    if (picture == kServerBotPicture) return m_mainSkin != nullptr ? m_mainSkin->GetBitmap("wndbotOnlineBig") : nullptr;
    // The computer's picture value counts only in the opponent view; in a watcher's own view it
    // would go through the avatar lookup below. Level 1 selects the advanced image and any other
    // level the simple one.
    if (m_opponentView && picture == kComputerPicture) {
        if (m_mainSkin == nullptr) return nullptr;
        return m_mainSkin->GetBitmap(m_facts.aiLevel == 1 ? "wndbotAdvancedBig" : "wndbotSimpleBig");
    }
    return avatarOrSlot(picture);
}

// Answers an empty text for an unknown id, a child that is not a label, or a hidden label. The
// text is the one last set, so facts changed since the last UpdateTexts do not show in it.
std::u16string CInfoWnd::LabelText(int id) const
{
    const CKtLabel* label = dynamic_cast<const CKtLabel*>(FindChild(id));
    return label != nullptr && label->IsVisible() ? label->Text() : std::u16string();
}

void CInfoWnd::UpdateTexts()
{
    // Ids without a label are skipped. The text is set even when the label is hidden, as happens
    // to the table number in an offline game.
    auto set = [this](int id, const std::u16string& text, bool shown = true) {
        if (auto* label = dynamic_cast<CKtLabel*>(FindChild(id))) {
            label->SetText(text.c_str());
            label->SetVisible(shown);
        }
    };
    const PlayerStats& record = m_stats.Record();
    if (m_view == VIEW_TABLE) {
        set(ID_TABLE, Printf("Table  -  %lld", m_facts.tableNumber), m_facts.online);
        set(ID_GAME_TYPE, m_facts.gameType == 1 ? u"GameType  -  9-Ball" : u"GameType  -  8-Ball");
        std::u16string difficulty;
        // Offline this line shows the computer's level. Online it shows the turn timer instead: 0
        // reads "Timer Off" and 30 reads "30 sec".
        if (!m_facts.online) {
            difficulty = m_facts.aiLevel == 1 ? u"Difficulty  -  Advanced" : u"Difficulty  -  Beginner";
        } else if (m_facts.turnTimer == 0) {
            difficulty = u"Difficulty  -  Timer Off";
        } else {
            difficulty = Printf("Difficulty  -  %lld sec", m_facts.turnTimer);
        }
        set(ID_DIFFICULTY, difficulty);
        return;
    }

    std::u16string name;
    long long wins = 0;
    long long losses = 0;
    std::u16string turnTime;
    // Chosen by view alone, since the pocketed count is shown the same way online and offline; the
    // other figures depend on both.
    const int pocketed = m_opponentView ? m_facts.otherPocketed : m_facts.ownPocketed;
    if (!m_facts.online) {
        if (!m_opponentView) {
            name = u"Username  -  You";
            wins = record.wins;
            losses = record.losses;
            turnTime = Printf("Turn Time  -  %lld sec", record.averageTurn);
        } else {
            const bool advanced = m_facts.aiLevel == 1;
            name = advanced ? u"Username  -  Advanced" : u"Username  -  Beginner";
            wins = advanced ? record.advancedWins : record.beginnerWins;
            losses = advanced ? record.advancedLosses : record.beginnerLosses;
            turnTime = u"Turn Time  -  1 sec";
        }
    } else if (!m_opponentView) {
        name = u"Username  -  " + ShortPlayerName(m_facts.displayName, kShownNameLength);
        wins = m_onlineWins;
        losses = m_onlineLosses;
        // AddTurnTime ignores a watcher, so the stored average would not describe the player being
        // watched; m_watcherTurnTime is shown instead.
        turnTime = Printf("Turn Time  -  %lld sec", m_facts.ownSeat == -1 ? m_watcherTurnTime : record.averageTurn);
    } else {
        // "Bot_" anywhere in the name marks a bot, which is shown under a fixed name and turn time
        // in place of the opponent's own.
        const bool bot = m_facts.opponentName.find(u"Bot_") != std::u16string::npos;
        name = u"Username  -  " + (bot ? std::u16string(u"Bot") : ShortPlayerName(m_facts.opponentName, kShownNameLength));
        // The opponent's score is the mirror of the own counters: with 3 wins and 1 loss counted
        // here, the opponent shows 1 win and 3 losses.
        wins = m_onlineLosses;
        losses = m_onlineWins;
        turnTime = bot ? u"Turn Time  -  0.1 sec" : Printf("Turn Time  -  %lld sec", m_opponentTurnTime);
    }
    set(ID_NAME, name);
    set(ID_WINS, Printf("Wins  -  %lld", wins));
    set(ID_LOSSES, Printf("Loses  -  %lld", losses));
    set(ID_TURN_TIME, turnTime);
    set(ID_POCKETED, Printf("Pocketed  -  %lld", pocketed));
}

// Refreshes the picture without touching the texts. The table view has no such child, so nothing
// happens there; with a null canvas the image is exchanged but not painted.
void CInfoWnd::ShowPicture(CKtCanvas* canvas)
{
    auto* picture = dynamic_cast<CKtPicture*>(FindChild(ID_PICTURE));
    if (picture == nullptr) return;
    picture->SetImage(PlayerPicture());
    if (canvas != nullptr) picture->Draw(canvas);
}

int CInfoWnd::Draw(CKtCanvas* canvas)
{
    if (canvas == nullptr) return 0;
    // Texts and picture must be brought up to date before the container draws its children, or
    // they would show the previous state. A null canvas returns earlier and leaves them unchanged.
    UpdateTexts();
    if (auto* picture = dynamic_cast<CKtPicture*>(FindChild(ID_PICTURE))) picture->SetImage(PlayerPicture());
    return CKtContainer::Draw(canvas);
}
