// The chat ticker: a received chat line slides up over the rail below the table, rests there for a
// second and slides away; the network link's packages wait meanwhile.
#include "engine/drawing/ball_drawing.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/edit/rich_edit.h"
#include "framework/skins/skin_data.h"
#include "game/net/game_link.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/skin_item.h"
#include "game/table/table_link.h"
#include "game/table/table_shell.h"
#include "game/text/code_page.h"
#include "game/text/player_name.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"

#include <memory>

namespace {

constexpr int kTickerX = 61;
constexpr int kTickerY = 178;
constexpr std::size_t kTickerCharacters = 40;
constexpr std::size_t kChatNameCharacters = 5;
// Rows of the chat strip each ticker frame starts at: background, sliding in, resting, sliding out.
constexpr int kTickerRows[16] = {0, 3, 6, 9, 13, 13, 13, 13, 13, 13, 13, 9, 6, 3, 0, 0};

}  // namespace

void CGameBoardScreen::CreateChatEdit(const std::u16string& text)
{
    CKtRichEdit edit(1, 0, 13, 199, 13, m_shell.SmileySkin(), 0, this);
    CKtSkinData* skin = m_shell.MainSkin();
    if (skin != nullptr) {
        edit.SetImage(skin, "wndTGBChat");
        edit.SetFocusImage(skin, "wndTGBChat");
        edit.SetDisabledImage(skin, "wndTGBChat");
    }
    edit.SetSelectionColor(0x21437C);
    edit.SetFont(u"Arial", 10, 5, 700, 0, 0);
    edit.SetAlignment(0);
    edit.SetTextColor(0x004080);
    edit.SetSelectedTextColor(0x7AE9F2);
    edit.SetMarginsH(4, 2);
    edit.SetMarginsV(0, 0);
    m_shell.AddSmileys(edit);
    edit.SetText(text.c_str());
    edit.SetMaxLength(35);
    edit.Draw(m_pChatStrip.get());
}

void CGameBoardScreen::ReplaceAnimation(CFrameAnimation* animation)
{
    if (m_pAnimation != nullptr) {
        m_pAnimation->Stop();
        RemoveChild(m_pAnimation);
        delete m_pAnimation;
    }
    m_pAnimation = animation;
    if (animation != nullptr) AddChild(kAnimationLayer, animation);
}

void CGameBoardScreen::ReleaseTickerHold()
{
    if (!m_bTickerHolds) return;
    m_bTickerHolds = false;
    if (m_pLink != nullptr && m_pLink->HoldsPackages()) m_pLink->ReleasePackages();
}

bool CGameBoardScreen::AnimationMayShow() const
{
    return IsShown() && GetOverlay() == nullptr && !IsToolbarShown() && !IsPopupShown();
}

void CGameBoardScreen::ShowChatLine(const std::u16string& text)
{
    if (!AllBallsAtRest() || !IsShown() || m_bChatOpen || GetOverlay() != nullptr) return;
    // The old animation (perhaps a ticker that holds the packages) goes before the new one holds.
    ReplaceAnimation(nullptr);
    if (m_pLink != nullptr && !m_pLink->HoldsPackages()) {
        m_pLink->HoldPackages();
        m_bTickerHolds = true;
    }
    m_szTickerLine = text.substr(0, kTickerCharacters);
    CreateChatEdit(m_szTickerLine);

    auto* ticker = new CFrameAnimation(41, kTickerX, kTickerY, 199, 13, this);
    CSurface* pictures[14] = {};
    for (int row : {0, 3, 6, 9, 13}) {
        auto picture = std::make_unique<CKtCanvas>(199, 13);
        picture->DrawBitmap(0, 0, 199, 13, m_pChatStrip->GetSurface(), 0, row, 0xFFFFFFFF, 100, 0);
        pictures[row] = picture->GetSurface();
        ticker->AddOwnedFrame(std::move(picture));
    }
    // The five pictures were added once each; the play order repeats them.
    ticker->ClearFrames();
    for (int row : kTickerRows) ticker->AddFrame(pictures[row]);
    ticker->SetMode(CFrameAnimation::MODE_ONCE);
    ticker->m_interval = 100;
    ticker->SetCanShow([this] { return AnimationMayShow(); });
    ticker->SetAfterFrame([this](CKtCanvas* canvas) {
        m_cueStick.ShiftSideways(m_pEnglish->SpinX());
        DrawStick(canvas, IsAimHintOn());
    });
    // However the ticker ends (played out, stopped by a tap, replaced), what it held goes on.
    ticker->SetOnStopped([this] { ReleaseTickerHold(); });
    ticker->SetOnFinished([this] { Redraw(); });
    ReplaceAnimation(ticker);
    ticker->Start();
}

bool CGameBoardScreen::IsChatLine(const NetMessage& message)
{
    return message.GetType() == MSG_TO_SEAT && message.ChunkNumber(1) == kSeatChat;
}

std::optional<ReceivedChatLine> CGameBoardScreen::ReadChatLine(const NetMessage& message) const
{
    if (!IsChatLine(message)) return std::nullopt;
    ReceivedChatLine line;
    line.seat = static_cast<std::int32_t>(message.ChunkNumber(0));
    // The speaker is the player of the sender's seat, or a watcher of this table by the name its
    // joining told (none for a watcher that was here before this device came).
    if (m_seats.IsPlayingSeat(line.seat)) {
        line.name = SenderSide(line.seat).GetName();
    } else if (m_seats.IsKnownWatcher(line.seat)) {
        const auto named = m_watcherNames.find(line.seat);
        if (named != m_watcherNames.end()) line.name = named->second;
    } else {
        return std::nullopt;
    }
    line.name = ShortPlayerName(line.name, kChatNameCharacters);
    // The text comes in the system code page.
    line.text = CodePageToWide(message.ChunkText(2)).substr(0, kNameLength - 1);
    return line;
}

void CGameBoardScreen::OnChatLine(const ReceivedChatLine& line)
{
    if (!m_shell.IsChatOn()) return;
    ShowChatLine(line.name + u"> " + line.text);
    m_shell.AddChatLine(line.name, line.seat, line.text);
}

void CGameBoardScreen::PlayJoinAnimation(bool opponent)
{
    if (opponent) {
        SetStatus(kStatusBlank, kStatusBlank, true);
        Redraw();
    }
    CKtSkinData* skin = m_shell.MainSkin();
    if (skin == nullptr) return;
    const char* names[3] = {"wndAnimJoin01", "wndAnimJoin02", "wndAnimJoin03"};
    const char* opponentNames[3] = {"wndAnimJoinOpp01", "wndAnimJoinOpp02", "wndAnimJoinOpp03"};
    const char* const* items = opponent ? opponentNames : names;
    const POINT at = SkinPosition(skin, items[0]);
    const SIZE size = SkinSize(skin, items[0]);
    auto* animation = new CFrameAnimation(41, at.x, at.y, size.cx + 1, size.cy + 1, this);
    for (int i = 0; i < 3; ++i)
        if (CSurface* frame = skin->GetBitmap(items[i])) animation->AddFrame(frame);
    animation->m_colorKey = SkinKey(skin, items[0]);
    animation->SetMode(CFrameAnimation::MODE_LOOP);
    animation->m_interval = 400;
    animation->SetCanShow([this] { return AnimationMayShow(); });
    ReplaceAnimation(animation);
    animation->Start();
}
