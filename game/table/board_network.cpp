// The table screen at an online table: what it does with the server's table events (players and
// watchers joining, leaving and taking seats), with the other device's messages (ready numbers,
// avatar numbers, requests and game packets), and the packets it sends itself.
#include "engine/drawing/ball_drawing.h"
#include "engine/drawing/english_ctrl.h"
#include "engine/match_state.h"
#include "engine/status_lines.h"
#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/canvas/canvas.h"
#include "framework/widgets/layer.h"
#include "framework/render/surface.h"
#include "game/app/message_box.h"
#include "game/avatars/avatar_pictures.h"
#include "game/avatars/avatar_store.h"
#include "game/net/game_link.h"
#include "game/stats/info_wnd.h"
#include "game/table/frame_animation.h"
#include "game/table/game_board_screen.h"
#include "game/table/power_bar.h"
#include "game/table/table_link.h"
#include "game/table/table_shell.h"
#include "game/table/turn_timer.h"
#include "game/text/code_page.h"
#include "game/text/player_name.h"
#include "transport/model/net_error.h"
#include "transport/model/net_information.h"
#include "transport/model/net_message.h"
#include "transport/protocol/message_types.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace {

constexpr float kPi = 3.1415927f;
constexpr std::int32_t kRailEmptyEnd = 261;
constexpr float kRailBallStep = 12.0f;
constexpr std::int32_t kReceivedStrokePower = 65;
// String-table texts of the boxes.
constexpr UINT kStringDisconnected = 10;
constexpr UINT kStringBotDisabled = 49;
constexpr UINT kStringSignedInElsewhere = 55;

// Sub-commands of a message to a seat (the game link's numbers): 0 carries the ready number.
constexpr long kSeatReady = kSeatGameText;
constexpr long kSeatAvatarNumber = kSeatAvatarIndex;

std::u16string NameFromChunk(const std::string& bytes)
{
    // Names travel in the system code page; the table keeps at most 79 characters of them.
    std::u16string name = CodePageToWide(bytes);
    if (name.size() > CGameBoardScreen::kNameLength - 1) name.resize(CGameBoardScreen::kNameLength - 1);
    return name;
}

}  // namespace

std::u16string CGameBoardScreen::FixedPlayerName(std::u16string name)
{
    if (HoldsGuestIdentity(name)) return ShownGuestName(std::move(name));
    if (name.find(u"BOT_") != std::u16string::npos) return u"Bot_";
    return name;
}

void CGameBoardScreen::ShowWatchedSeat(std::int32_t seat, bool taken)
{
    // A free seat offers its sit-down button in the place of the seat's picture; the picture's hot
    // spot lies above the button and would take the tap meant for it while enabled.
    const bool left = seat == 1;
    if (CKtLayer* sit = FindLayer(static_cast<UINT>(left ? ID_SIT_LEFT : ID_SIT_RIGHT))) sit->SetVisible(!taken);
    if (CKtControl* spot = FindChild(left ? ID_LEFT_AVATAR_SPOT : ID_RIGHT_AVATAR_SPOT)) spot->SetDisabled(!taken);
    if (CKtLayer* avatar = FindLayer(static_cast<UINT>(left ? ID_LEFT_AVATAR : ID_RIGHT_AVATAR))) avatar->SetVisible(taken);
    DrawButtons();
    DrawAvatarsOnBackBuffer();
}

void CGameBoardScreen::ShowWatchedPicture(std::int32_t seat, std::int32_t avatar)
{
    if (seat != 1 && seat != 2) return;
    SetAvatars(seat == 1 ? avatar : -1, seat == 2 ? avatar : -1);
    m_shell.SetSeatAvatar(seat, avatar);
    DrawAvatarsOnBackBuffer();
}

void CGameBoardScreen::NameWatchedSeat(std::int32_t seat, const std::u16string& name)
{
    // A watcher knows seat 1's player as player 1 and seat 2's as the opponent.
    const std::u16string kept = name.substr(0, kNameLength - 1);
    if (seat == 1) {
        if (g_match.player1 != nullptr) g_match.player1->SetName(kept);
        m_szSeat1Name = kept;
    } else if (seat == 2) {
        if (g_match.player2 != nullptr) g_match.player2->SetName(kept);
        m_szOpponentName = kept;
    }
}

bool CGameBoardScreen::ForgetWatcher(std::int32_t id)
{
    if (!m_seats.OnWatcherLeft(id)) return false;
    m_watcherNames.erase(id);
    ShowChatLine(u"Watcher left table.");
    return true;
}

bool CGameBoardScreen::OpponentIsBot() const
{
    return g_match.player2 != nullptr && IsServerBotName(g_match.player2->GetName());
}

void CGameBoardScreen::SendPacket(std::int32_t seat, const GamePacket& packet)
{
    if (m_pLink != nullptr) m_pLink->SendGamePacket(seat, packet);
}

void CGameBoardScreen::SendTurnEvent(std::int32_t seat, const GamePacket& packet)
{
    if (!OpponentIsBot()) {
        SendPacket(seat, packet);
        return;
    }
    for (const std::int32_t id : m_seats.WatcherIds())
        if (id < 0) SendPacket(id, packet);
}

GamePacket CGameBoardScreen::TablePacket() const
{
    GamePacket packet;
    const std::span<const CBall> balls = Balls();
    for (std::size_t i = 0; i < balls.size() && i < packet.balls.size(); ++i) {
        packet.balls[i] = {balls[i].x, balls[i].y};
        packet.onTable[i] = balls[i].onTable;
    }
    if (g_match.player1 != nullptr) packet.senderTarget = g_match.player1->target;
    if (g_match.player2 != nullptr) packet.otherTarget = g_match.player2->target;
    return packet;
}

void CGameBoardScreen::SendGroupPacket(std::int32_t group)
{
    if (!IsOnline()) return;
    GamePacket packet;
    packet.group = true;
    packet.chosenGroup = group;
    SendTurnEvent(0, packet);
}

void CGameBoardScreen::SendBotTurnPacket()
{
    // Only the bot's opponent hands it the turn; a watcher waits for the bot's shot.
    if (OwnSeat() == -1) return;
    GamePacket packet = TablePacket();
    packet.botTurn = true;
    SendPacket(2, packet);
}

GamePacket CGameBoardScreen::TurnTimePacket() const
{
    GamePacket packet;
    packet.turnTime = true;
    packet.senderTurnTimeSec = StoredAverageTurn();
    return packet;
}

void CGameBoardScreen::SendTableState(std::int32_t seat)
{
    const CMatchState& state = g_match;
    GamePacket packet = TablePacket();
    packet.fullState = true;
    packet.phase = state.gamePhase;
    packet.stickTipX = m_cueStick.TipX();
    packet.stickTipY = m_cueStick.TipY();
    packet.aimAngleRad = m_cueStick.Angle();
    packet.onEightBall = state.onEightBall;
    packet.groupsDecided = state.groupsDecided;
    if (m_pGame != nullptr && !m_pGame->IsEightBall() && state.player1 && state.player2) {
        packet.senderFouls = state.player1->consecutiveFouls;
        packet.otherFouls = state.player2->consecutiveFouls;
    }
    packet.senderHasTurn = LocalTurn();
    packet.senderTurnTimeSec = StoredAverageTurn();
    if (seat < 0 && m_pPlayerInfo != nullptr) {
        // A watcher learns this table's figures from the players' own popups.
        packet.otherTurnTimeSec = m_pPlayerInfo->m_opponentTurnTime;
        packet.onlineWins = m_pPlayerInfo->m_onlineWins;
        packet.onlineLosses = m_pPlayerInfo->m_onlineLosses;
    }
    SendPacket(seat, packet);
}

// Messages ---------------------------------------------------------------------------------------

LRESULT CGameBoardScreen::OnNetPackage(CKtNetLink* link, NetMessage* message)
{
    if (message == nullptr) return 0;
    if (m_bAbandoned) return 1;
    switch (message->GetType()) {
    case MSG_JOIN_TABLE:
        if (message->ChunkNumber(0) == kJoinSomeoneJoined) {
            OnPlayerJoined(static_cast<std::int32_t>(message->ChunkNumber(1)), NameFromChunk(message->ChunkText(2)));
        }
        return 1;
    case MSG_TABLE_COMMAND:
        if (message->ChunkNumber(0) == kTableLeave) {
            OnPlayerLeft(static_cast<std::int32_t>(message->ChunkNumber(1)));
            return 1;
        }
        if (message->ChunkNumber(0) == kTableSeat) {
            OnWatcherSeated(static_cast<std::int32_t>(message->ChunkNumber(1)),
                static_cast<std::int32_t>(message->ChunkNumber(2)), NameFromChunk(message->ChunkText(3)));
            return 1;
        }
        break;
    case MSG_TO_SEAT: {
        const auto sender = static_cast<std::int32_t>(message->ChunkNumber(0));
        switch (message->ChunkNumber(1)) {
        case kSeatReady:
            if (m_seats.IsPlayingSeat(sender)) OnReadyNumber(static_cast<std::int32_t>(message->ChunkNumber(2)));
            return 1;
        case kSeatAvatarNumber:
            if (m_seats.IsPlayingSeat(sender)) OnAvatarNumber(sender, static_cast<std::int32_t>(message->ChunkNumber(2)));
            return 1;
        case kSeatAvatarRequest:
            if (m_pLink != nullptr) m_pLink->SendMyAvatar(0);
            return 1;
        case kSeatStateRequest:
            SendTableState(sender);
            m_seats.OnStateAsked(sender);
            return 1;
        case kSeatChat:
            if (const std::optional<ReceivedChatLine> line = ReadChatLine(*message)) OnChatLine(*line);
            return 1;
        default:
            break;
        }
        break;
    }
    case MSG_SEAT_DATA: {
        // The payload is raw bytes (a game packet holds zero bytes), without the transport's trailing zero.
        const std::span<const std::uint8_t> bytes = SeatDataPayload(*message);
        const auto sender = static_cast<std::int32_t>(message->ChunkNumber(0));
        // Only the device at the other seat (a watcher: at either seat) plays or shows its picture
        // here, and a watcher this device asked for the table's state answers.
        if (bytes.empty() || !m_seats.MaySendSeatData(sender)) return 1;
        // Avatar pictures go to the avatar store; everything else must be a whole, valid packet.
        if (IsAvatarPicturePayload(bytes)) {
            if (m_seats.IsPlayingSeat(sender)) OnAvatarPicture(sender, bytes);
            return 1;
        }
        GamePacket packet;
        if (ReadGamePacket(bytes, packet, std::max(0, g_match.ballCount)) != EGamePacketError::None) return 1;
        OnGamePacket(packet, sender);
        return 1;
    }
    default:
        break;
    }
    return CAppScreen::OnNetPackage(link, message);
}

LRESULT CGameBoardScreen::OnNetError(CKtNetLink*, NetError* error)
{
    if (error == nullptr || m_bAbandoned) return 1;
    switch (error->GetCode()) {
    case NetError::kConnectionLost:
    case NetError::kReconnectLimit:
    case NetError::kConnectionError:
        AbandonTable(kStringDisconnected, true);
        break;
    case NetError::kSignedInElsewhere:
        AbandonTable(kStringSignedInElsewhere, false);
        break;
    case NetError::kRequestRefused: {
        if (IsRefusedTableCheck(*error)) {
            AbandonTable(kStringDisconnected, true);
            break;
        }
        if (m_pLink != nullptr) m_pLink->SetOnline(false);
        // Only a refused bot request is told: the bot service is off, and Play Bot stays disabled.
        const NetMessage* request = error->GetData();
        if (request == nullptr || request->GetType() != MSG_TABLE_COMMAND || request->ChunkNumber(0) != kTableBot) break;
        KillAppTimer(kBotRequestTimerId);
        m_shell.ShowMessage(this, 3, kStringBotDisabled);
        if (CKtControl* bot = FindChild(ID_PLAY_BOT)) {
            bot->SetDisabled(true);
            bot->Draw(m_pBackBuffer.get());
        }
        Redraw();
        break;
    }
    default:
        break;
    }
    return 1;
}

void CGameBoardScreen::AbandonTable(UINT text, bool dropTable)
{
    // Nothing more is taken from the link while the box is up.
    m_bAbandoned = true;
    EndOnlineGame();
    m_shell.ShowMessage(this, 3, text);
    m_shell.CloseNetLink();
    Hide();
    m_shell.ShowMainMenu();
    // Signed in elsewhere, the table screen and its match stay behind the main menu.
    if (dropTable) m_shell.DropTableLater();
}

void CGameBoardScreen::EndOnlineGame()
{
    // A watcher's second check, refused too, has nothing left to end.
    m_seats.OnTableCheckAnswered();
    g_match.gamePhase = kPhaseOver;
    KillAppTimer(kShotTimerId);
    StopTurnTimer();
    if (m_pLink != nullptr) m_pLink->SetOnline(false);
    if (OwnSeat() > 0) SetStatus(kStatusConnectionLost, kStatusBlank, false);
}

LRESULT CGameBoardScreen::OnNetReply(CKtNetLink*, NetInformation* information)
{
    if (information == nullptr || m_bAbandoned) return 1;
    if (information->GetCode() == NetInformation::kLoggedInAgain) {
        CheckTableAfterLogin();
        return 1;
    }
    // Otherwise only the server's acceptance of a seat request and of the table check are used.
    if (information->GetCode() != NetInformation::kRequestAccepted) return 1;
    const NetMessage* request = information->GetData();
    if (IsTableCheck(request)) m_seats.OnTableCheckAnswered();
    if (request == nullptr || request->GetType() != MSG_TABLE_COMMAND || request->ChunkNumber(0) != kTableSeat) return 1;
    OnSeatGranted();
    return 1;
}

bool CGameBoardScreen::IsTableCheck(const NetMessage* request)
{
    return request != nullptr && request->GetType() == MSG_TO_SEAT && request->ChunkCount() > 1 &&
           request->ChunkNumber(1) == kSeatAvatarRequest;
}

void CGameBoardScreen::CheckTableAfterLogin()
{
    if (m_bAbandoned || m_pLink == nullptr) return;
    // A picture sent while the connection was down is lost anyway: asking for it again costs the
    // other seat nothing it would not do when a player joins.
    m_seats.OnLoggedInAgain();
    m_pLink->RequestAvatar();
}

bool CGameBoardScreen::IsRefusedTableCheck(const NetError& error) const
{
    return m_seats.IsTableCheckPending() && error.GetCode() == NetError::kRequestRefused && IsTableCheck(error.GetData());
}

void CGameBoardScreen::OnSeatGranted()
{
    const std::int32_t seat = m_seats.OnSeatGranted();
    m_shell.SetOwnSeat(seat);
    if (m_pLink != nullptr) {
        m_pLink->RequestAvatar();
        m_pLink->SendMyAvatar(0);
    }
    if (seat == 2) m_szOpponentName = m_szSeat1Name;
    if (g_match.player2 != nullptr) g_match.player2->SetName(m_szOpponentName);
    if (g_match.player1 != nullptr) g_match.player1->SetName(DisplayName());
    SendPacket(0, TurnTimePacket());
    // Both places now show a player's picture (or Play Bot, which lies above the hot spot), and a
    // tap on a picture shows that player's figures.
    for (const int spot : {ID_LEFT_AVATAR_SPOT, ID_RIGHT_AVATAR_SPOT})
        if (CKtControl* control = FindChild(spot)) control->SetDisabled(false);
    for (const int avatar : {ID_LEFT_AVATAR, ID_RIGHT_AVATAR})
        if (CKtLayer* layer = FindLayer(static_cast<UINT>(avatar))) layer->SetVisible(true);
    const int ownLayer = seat == 1 ? ID_SIT_LEFT : ID_SIT_RIGHT;
    const int otherLayer = seat == 1 ? ID_SIT_RIGHT : ID_SIT_LEFT;
    if (CKtLayer* own = FindLayer(static_cast<UINT>(ownLayer))) own->SetVisible(false);
    // A free other seat shows no sit-down button to a seated player.
    if (CKtLayer* other = FindLayer(static_cast<UINT>(otherLayer)); other != nullptr && other->IsVisible())
        other->SetVisible(false);
    ++m_nSeatedPlayers;
    SetAvatars(m_shell.OwnAvatarIndex(), -1);
    UpdateFreeSeat();
    Redraw();
}

void CGameBoardScreen::OnAvatarPicture(std::int32_t sender, std::span<const std::uint8_t> payload)
{
    AvatarPicture picture;
    CAvatarStore* store = m_shell.Avatars();
    const int slot = sender - 1;
    if (store == nullptr || slot < 0 || slot >= CAvatarStore::kOnlineSlots || !ReadAvatarPicturePacket(payload, &picture))
        return;
    auto* large = new CSurface(nullptr, CSurface::KIND_MEMORY, picture.width, picture.height, 3, 1);
    large->AllocPixels();
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(large->GetRows()[y], picture.pixels.data() + stride * static_cast<std::size_t>(y), rowBytes);
    delete store->GetOnlineLarge(slot);
    store->SetOnlineLarge(large, slot);
    // The large avatar's area (0, 0)-(66, 48), kept inside a smaller received picture.
    CSurface* small = StretchedAvatarPicture(CAvatarStore::kSmallWidth, CAvatarStore::kSmallHeight, large,
                                             std::min(66, picture.width - 1), std::min(48, picture.height - 1));
    delete store->GetOnlineSmall(slot);
    store->SetOnlineSmall(small, slot);
    if (OwnSeat() == -1) {
        ShowWatchedPicture(sender, sender + 12);
    } else {
        SetAvatars(-1, sender + 12);
        m_shell.SetSeatAvatar(2, sender + 12);
        DrawAvatarsOnBackBuffer();
    }
    if (GetOverlay() == nullptr) Redraw();
}

void CGameBoardScreen::ShowOpeningTurnStatus()
{
    if (OpponentTurnNow()) {
        SetStatus(kStatusBlank, kStatusWaiting, false);
    } else {
        SetStatus(kStatusYourTurnBallInHand, kStatusBlank, false);
    }
}

void CGameBoardScreen::OnReadyNumber(std::int32_t number)
{
    StopAnimation();
    ShowOpeningTurnStatus();
    Redraw();
    if (OwnSeat() <= 0) return;
    m_nOpponentReady = number;
    if (number != kReadyNotPlaying && g_match.gamePhase != kPhaseOver && LocalTurn() && IsOpponentSeated() &&
        m_pGame->Params().turnTimeLimit != 0) {
        RestartTurnTimer();
        if (IsShown() && GetOverlay() == nullptr) {
            m_pTurnTimer->SetVisible(true);
        } else {
            m_pTurnTimer->Pause(true);
        }
    }
    Redraw();
}

void CGameBoardScreen::OnAvatarNumber(std::int32_t seat, std::int32_t number)
{
    if (OwnSeat() == -1) {
        ShowWatchedPicture(seat, number);
    } else {
        SetAvatars(m_shell.OwnAvatarIndex(), number);
        m_shell.SetSeatAvatar(2, number);
        DrawAvatarsOnBackBuffer();
    }
    Redraw();
}

// The right avatar and the Play Bot button share one place: a seated player with nobody in the
// other seat sees the Play Bot button there, otherwise the other player's picture. The button
// takes taps exactly while it is drawn, and the back buffer is repainted so that neither a
// departed player's picture nor a hidden button stays in sight.
void CGameBoardScreen::UpdateFreeSeat()
{
    if (!IsOnline()) return;
    const bool seated = OwnSeat() > 0;
    const bool playBot = seated && !IsOpponentSeated();
    if (CKtLayer* layer = FindLayer(ID_PLAY_BOT)) layer->SetVisible(playBot);
    if (CKtControl* bot = FindChild(ID_PLAY_BOT)) {
        // A bot request still waiting for its answer keeps the button disabled.
        if (playBot && !bot->IsVisible()) bot->SetDisabled(false);
        bot->SetVisible(playBot);
    }
    if (seated)
        if (CKtControl* avatar = FindChild(ID_RIGHT_AVATAR)) avatar->SetVisible(!playBot);
    DrawButtons();
}

void CGameBoardScreen::EndShownBox()
{
    // Only the table's own message boxes: the chat screen and the group choice run their course.
    if (auto* box = dynamic_cast<CMessageBox*>(GetOverlay()); box != nullptr && box->IsModal()) box->EndModal(0);
}

void CGameBoardScreen::OnPlayerJoined(std::int32_t seat, std::u16string name)
{
    PlaySound(12);
    EndShownBox();
    if (HoldsGuestIdentity(name)) KillAppTimer(kBotRequestTimerId);
    name = FixedPlayerName(std::move(name));
    if (seat < 0) {
        m_seats.OnWatcherJoined(seat);
        m_watcherNames[seat] = name;
        ShowChatLine(name + u" joined as watcher");
        return;
    }
    const bool bot = IsServerBotName(name);
    m_seats.OnPlayerSeated(seat, bot);
    if (OwnSeat() > 0) {
        PlayJoinAnimation(true);
        if (g_match.player2 != nullptr) g_match.player2->SetName(name);
        m_szOpponentName = name;
        ++m_nSeatedPlayers;
        if (bot) {
            SetAvatars(m_shell.OwnAvatarIndex(), kServerBotAvatar);
        } else if (AllBallsAtRest()) {
            SendTableState(OwnSeat() == 1 ? 2 : 1);
        }
        UpdateFreeSeat();
        Redraw();
        if (m_pLink != nullptr) m_pLink->SendGameNumber(OwnSeat() == 1 ? 2 : 1, kReadyPlayOn);
        if (bot) HandTurnToSeatedBot();
        return;
    }
    // A watcher learns who sits where. Until a player's own picture comes, the seat shows the
    // first built-in one, never the picture of whoever sat there before; the server's bot shows
    // its own.
    if (seat != 1 && seat != 2) return;
    ShowWatchedSeat(seat, true);
    NameWatchedSeat(seat, name);
    ShowWatchedPicture(seat, IsServerBotName(name) ? kServerBotAvatar : 0);
    Redraw();
}

void CGameBoardScreen::OnPlayerLeft(std::int32_t seat)
{
    StopAnimation();
    PlaySound(14);
    if (seat < 0) {
        ForgetWatcher(seat);
        return;
    }
    std::u16string name;
    if (OwnSeat() == -1 && seat == 1) {
        name = g_match.player1 ? std::u16string(g_match.player1->GetName()) : std::u16string();
        NameWatchedSeat(1, u"");
    } else {
        name = g_match.player2 ? std::u16string(g_match.player2->GetName()) : std::u16string();
        if (g_match.player2) g_match.player2->SetName(u"");
        m_szOpponentName.clear();
    }
    if (OwnSeat() == -1 && (seat == 1 || seat == 2)) ShowWatchedSeat(seat, false);
    m_nSeatedPlayers = std::max(0, m_nSeatedPlayers - 1);
    SetStatus(kStatusBlank, kStatusBlank, true);
    // The server's bot reads "Bot" here as under its picture.
    if (IsServerBotName(name)) name = u"Bot";
    m_szStatus1 = ShortPlayerName(name, 7) + u" left the table.";
    StopTurnTimer();
    m_seats.OnPlayerLeft(seat);
    if (OwnSeat() > 0) SetAvatars(m_shell.OwnAvatarIndex(), 0);
    // The chat screen no longer shows the departed player's picture for the seat.
    m_shell.SetSeatAvatar(OwnSeat() > 0 ? 2 : seat, 0);
    m_nOpponentReady = kReadyNotPlaying;
    UpdateFreeSeat();
    Redraw();
}

void CGameBoardScreen::HandTurnToSeatedBot()
{
    // A bot that sits down in the middle of a game on the departed player's turn is asked for its
    // shot at once, as after any shot that passes it the turn (with the cue ball on the table, even
    // when the departed player had it in hand): nobody else would ask it, and the table would wait
    // for good.
    if (g_match.gamePhase == kPhaseOver || !OpponentTurnNow() || !AllBallsAtRest()) return;
    m_pGame->OpponentTurn();
}

void CGameBoardScreen::OnWatcherSeated(std::int32_t seat, std::int32_t watcherId, std::u16string name)
{
    EndShownBox();
    const bool watcherHere = OwnSeat() == -1 && (seat == 1 || seat == 2);
    if (watcherHere) {
        // The seat's place shows its player's picture instead of the sit-down button.
        ShowWatchedSeat(seat, true);
    } else {
        DrawButtons();
        DrawAvatarsOnBackBuffer();
    }
    ForgetWatcher(watcherId);
    name = FixedPlayerName(std::move(name));
    PlayJoinAnimation(true);
    if (watcherHere) {
        NameWatchedSeat(seat, name);
    } else {
        if (g_match.player2 != nullptr) g_match.player2->SetName(name);
        m_szOpponentName = name;
    }
    m_seats.OnPlayerSeated(seat, IsServerBotName(name));
    UpdateFreeSeat();
    SendTableState(seat);
    if (m_pLink != nullptr) m_pLink->SendGameNumber(OwnSeat() == 1 ? 2 : 1, kReadyPlayOn);
    if (OwnSeat() == -1) StopAnimation();
}

// Game packets -----------------------------------------------------------------------------------

void CGameBoardScreen::OnGamePacket(const GamePacket& packet, std::int32_t sender)
{
    if (m_pGame == nullptr || g_match.player1 == nullptr || g_match.player2 == nullptr) return;
    // Who may send what, and when, is the seat protocol's to say; a packet it holds for the rules
    // of the shot that runs comes back once they have run.
    if (m_seats.Judge(packet, sender) != ESeatVerdict::Take) return;
    CMatchState& state = g_match;
    CBall& cue = state.balls[0];
    const bool watcher = OwnSeat() == -1;
    const bool shown = IsShown() && GetOverlay() == nullptr;
    const EGamePacketEvent event = packet.Event();
    // A watcher asked for the table tells nothing of a player's own figures.
    const bool figures = event == EGamePacketEvent::Shot || event == EGamePacketEvent::TurnTime ||
                         event == EGamePacketEvent::TimeOut || event == EGamePacketEvent::FullState;
    if (figures && m_seats.IsPlayingSeat(sender)) TakePopupFigures(packet, sender, event == EGamePacketEvent::FullState);
    switch (event) {
    case EGamePacketEvent::Shot: {
        m_seats.OnShotStarted(sender);
        if (state.gamePhase == kPhaseBeforeFirstShot) state.gamePhase = kPhaseInPlay;
        const bool localShooter = watcher && sender == 1;
        state.player1->shooter = localShooter;
        state.player2->shooter = !localShooter;
        cue.x = packet.cueBallX;
        cue.y = packet.cueBallY;
        (void)m_pGame->StrikeCueBall(packet.cueVelocityX, packet.cueVelocityY);
        m_cueStick.SetVisible(false);
        // The bot's shot shows the stick at its aim; a watcher of a bot game also sees the
        // player's shots, which carry no aim point.
        if (IsServerBotName(SenderSide(sender).GetName())) {
            m_cueStick.SetCueBallCentre(cue.x, cue.y);
            m_cueStick.PlaceAtCueBall();
            m_cueStick.SetVisible(true);
            const float angle = m_cueStick.AngleTo({packet.aimPointX, packet.aimPointY});
            state.calledPocket = packet.calledPocket;
            m_cueStick.SetAngle(angle + kPi, TableView().Balls());
            if (CKtCanvas* canvas = GetAppCanvas(); canvas != nullptr && shown) {
                canvas->BeginPaint(nullptr, nullptr);
                CopyBackBuffer(canvas, true);
                DrawTurnIndicator(canvas);
                DrawBallsOn(canvas);
                DrawOverlay(canvas);
                DrawPlayerNames(canvas);
                DrawStick(canvas, IsAimHintOn());
                DrawGroupIndicators(canvas);
                canvas->EndPaint(nullptr);
            }
        }
        m_pGame->StampTick();
        m_pGame->WaitSinceStamp(400);
        m_pPowerBar->SetLevel(kReceivedStrokePower);
        StartShotTimer();
        state.ballInHand = false;
        state.cueBallPlaced = false;
        state.legalFirstContact = false;
        break;
    }
    case EGamePacketEvent::TurnTime:
        break;  // Only the popup's figure.
    case EGamePacketEvent::Pocket:
        state.calledPocket = packet.calledPocket;
        if (GetOverlay() == nullptr) Redraw();
        break;
    case EGamePacketEvent::CuePlaced:
        cue.x = packet.cueBallX;
        cue.y = packet.cueBallY;
        m_cueStick.SetTip(packet.stickTipX, packet.stickTipY);
        m_cueStick.SetCueBallCentre(cue.x, cue.y);
        m_cueStick.StoreAngle(packet.aimAngleRad);
        break;
    case EGamePacketEvent::Aim:
        if (GetOverlay() != nullptr) break;
        m_cueStick.StoreAngle(packet.aimAngleRad);
        if (!IsShown()) {
            PlaceTurnShift(packet.aimAngleRad);
        } else {
            m_cueStick.SetVisible(true);
            RedrawAimingPicture(nullptr);
        }
        break;
    case EGamePacketEvent::Group:
        if (packet.chosenGroup != -1) {
            // The sender chose its own group: on a watcher's device that is the sender's seat.
            CPlayer& chooser = SenderSide(sender);
            chooser.target = packet.chosenGroup;
            OpponentOf(chooser).target = packet.chosenGroup == kKindSolid ? kKindStripe : kKindSolid;
        }
        state.groupsDecided = true;
        if (shown) Redraw();
        break;
    case EGamePacketEvent::TimeOut:
        if (watcher && state.gamePhase != kPhaseOver) {
            // The sender's turn ran out: the other seat has it now.
            CPlayer& timedOut = SenderSide(sender);
            timedOut.myTurn = false;
            OpponentOf(timedOut).myTurn = true;
        }
        if (watcher || state.gamePhase == kPhaseOver) break;
        PassTimedOutTurn();
        if (LocalTurn() && IsOpponentSeated() && m_pGame->Params().turnTimeLimit != 0) {
            RestartTurnTimer();
            if (!shown) m_pTurnTimer->Pause(true);
        }
        if (shown) Redraw();
        state.ballInHand = true;
        break;
    case EGamePacketEvent::FullState:
        OnFullState(packet, sender, watcher, shown);
        break;
    default:
        break;
    }
}

void CGameBoardScreen::TakePopupFigures(const GamePacket& packet, std::int32_t sender, bool wholeState)
{
    CInfoWnd* popup = m_pPlayerInfo;
    if (popup == nullptr) return;
    if (OwnSeat() != -1) {
        popup->m_opponentTurnTime = packet.senderTurnTimeSec;
        return;
    }
    // A watcher's popup shows seat 1 as the player and seat 2 as the opponent. Only a table state
    // carries the sender's other figures; any other packet tells only the sender's own turn time.
    const bool fromSeat1 = sender == 1;
    (fromSeat1 ? popup->m_watcherTurnTime : popup->m_opponentTurnTime) = packet.senderTurnTimeSec;
    if (!wholeState) return;
    (fromSeat1 ? popup->m_opponentTurnTime : popup->m_watcherTurnTime) = packet.otherTurnTimeSec;
    popup->m_onlineWins = fromSeat1 ? packet.onlineWins : packet.onlineLosses;
    popup->m_onlineLosses = fromSeat1 ? packet.onlineLosses : packet.onlineWins;
}

void CGameBoardScreen::AwaitGroupChoice()
{
    if (IsOnline()) m_seats.OnGroupChoiceDue();
}

void CGameBoardScreen::TakeHeldPackets()
{
    for (const auto& [packet, sender] : m_seats.OnRulesDone()) OnGamePacket(packet, sender);
}

CPlayer& CGameBoardScreen::PlayerOfSeat(std::int32_t seat) const
{
    return seat == m_seats.FirstPlayerSeat() ? *g_match.player1 : *g_match.player2;
}

CPlayer& CGameBoardScreen::SenderSide(std::int32_t sender) const
{
    return PlayerOfSeat(CSeatProtocol::SpokenSeat(sender));
}

std::int32_t CGameBoardScreen::TurnSeat() const
{
    const CMatchState& state = g_match;
    if (state.player1 == nullptr || state.player2 == nullptr) return 0;
    const std::int32_t first = m_seats.FirstPlayerSeat();
    if (state.player1->myTurn) return first;
    if (state.player2->myTurn) return first == 1 ? 2 : 1;
    return 0;
}

CPlayer& CGameBoardScreen::OpponentOf(const CPlayer& player)
{
    return &player == g_match.player1.get() ? *g_match.player2 : *g_match.player1;
}

void CGameBoardScreen::OnFullState(const GamePacket& packet, std::int32_t sender, bool watcher, bool shown)
{
    CMatchState& state = g_match;
    if (state.gamePhase == kPhaseOver) {
        state.gamePhase = kPhaseBeforeFirstShot;
        SetStatus(kStatusNewGame, kStatusBlank, true);
    } else {
        m_pGame->OnFullStateReceived(packet.phase);
    }
    state.railEnd = kRailEmptyEnd;
    for (int i = 0; i < state.ballCount && i < kGamePacketBalls; ++i) {
        CBall& ball = state.balls[static_cast<std::size_t>(i)];
        ball.x = packet.balls[static_cast<std::size_t>(i)].x;
        ball.y = packet.balls[static_cast<std::size_t>(i)].y;
        ball.onTable = packet.onTable[static_cast<std::size_t>(i)];
        if (!ball.onTable) state.railEnd -= static_cast<std::int32_t>(kRailBallStep);
    }
    m_cueStick.StoreAngle(packet.aimAngleRad);
    state.onEightBall = packet.onEightBall;
    state.groupsDecided = packet.groupsDecided;
    m_cueStick.SetTip(packet.stickTipX, packet.stickTipY);
    m_cueStick.SetCueBallCentre(state.balls[0].x, state.balls[0].y);
    // The packet speaks of its sender and the sender's opponent. A seated device is player 1 and
    // its sender player 2; a watcher sees seat 1 as player 1 whichever seat sent the state.
    CPlayer& senderSide = SenderSide(sender);
    CPlayer& otherSide = OpponentOf(senderSide);
    if (!m_pGame->IsEightBall()) {
        senderSide.consecutiveFouls = packet.senderFouls;
        otherSide.consecutiveFouls = packet.otherFouls;
    }
    senderSide.myTurn = packet.senderHasTurn;
    otherSide.myTurn = !packet.senderHasTurn;
    if (watcher || m_pGame->IsEightBall()) {
        senderSide.target = packet.senderTarget;
        otherSide.target = packet.otherTarget;
    }
    if (!watcher) {
        if (LocalTurn() && IsOpponentSeated() && m_pGame->Params().turnTimeLimit != 0) {
            RestartTurnTimer();
            if (!shown) m_pTurnTimer->Pause(true);
        }
    }
    StopAnimation();
    if (!shown) return;
    m_cueStick.SetVisible(true);
    RedrawAimingPicture(nullptr);
    if (!watcher) {
        if (m_pLink != nullptr) m_pLink->SendGameNumber(OwnSeat() == 1 ? 2 : 1, kReadyPlayOn);
        ShowOpeningTurnStatus();
    }
    Redraw();
}
