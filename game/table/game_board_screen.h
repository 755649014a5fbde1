// The table screen: the full-screen screen on which a match is shown and played, stand-alone
// against the device's computer opponent or online at a server table. It owns the running match
// and is the engine's host: the engine reaches the status lines, the power bar, the sounds, the
// boxes, the shot timer and the game-end sequences through it. At most one exists.
#pragma once

#include "engine/billiard_game.h"
#include "engine/billiard_host.h"
#include "engine/computer_turn.h"
#include "engine/cue_stick.h"
#include "engine/drawing/ball_art.h"
#include "engine/game_packet.h"
#include "framework/screens/screen.h"
#include "game/app/app_screen.h"
#include "game/table/seat_protocol.h"
#include "framework/widgets/control.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

class CBallArtCache;
class CEnglishCtrl;
class CFrameAnimation;
class CGameToolBar;
class CInfoWnd;
class CPlayer;
class CKtButton;
class CKtCanvas;
class CKtLabel;
class CKtPicture;
class CKtStripFont;
class CPowerBar;
class CTurnTimer;
class ITableLink;
class ITableShell;
struct GamePacket;
struct OnlineTableStart;

// The cue ball's speed in pixels per step for a power level (1-89) and the spin pad's offsets.
float ShotSpeed(int power, int spinX, int spinY);

// The game window message of the turn time-out, posted by the turn timer's drawing.
inline constexpr UINT WM_TURN_TIMEOUT = 0x464;

// A chat line another device at the table sent, as the table's history keeps it.
struct ReceivedChatLine {
    std::int32_t seat = 0;  // The sender's seat, or a watcher's id.
    std::u16string name;    // The speaker as a line shows it (five characters at most).
    std::u16string text;
};

class CGameBoardScreen : public CAppScreen, public IBilliardHost, public IComputerShotView {
public:
    // Child ids (each in the layer of the same number).
    enum : int {
        ID_BACKGROUND = 2,
        ID_SHOOT = 3,
        ID_AIM_RIGHT = 4,
        ID_AIM_LEFT = 5,
        ID_MENU = 6,
        ID_LEFT_AVATAR = 7,
        ID_RIGHT_AVATAR = 8,
        ID_SIT_LEFT = 9,
        ID_SIT_RIGHT = 10,
        ID_STATUS = 11,
        ID_POWER = 15,
        ID_SPIN = 16,
        ID_TOOLBAR = 18,
        ID_TABLE_INFO = 26,
        ID_PLAYER_INFO = 27,
        ID_TURN_LEFT = 20,
        ID_TURN_RIGHT = 21,
        ID_TURN_TIMER = 23,
        ID_LEFT_AVATAR_SPOT = 29,
        ID_RIGHT_AVATAR_SPOT = 30,
        ID_PLAY_BOT = 31,
    };
    static constexpr UINT kShotTimerId = 1;
    static constexpr UINT kShotTimerMs = 3;
    static constexpr UINT kBotRequestTimerId = 28;
    static constexpr int kTableRows = 215;
    static constexpr UINT kAnimationLayer = 40;
    static constexpr std::size_t kStatusLength = 100;
    static constexpr std::size_t kNameLength = 80;
    static constexpr std::size_t kSeatLabelCharacters = 5;
    // Avatar numbers of the computer's pictures: the device's own opponent, the server's bot.
    static constexpr std::int32_t kComputerAvatar = 100;
    static constexpr std::int32_t kServerBotAvatar = 101;

    // Makes the screen and the match of the given mode (1 stand-alone, 2 online) and parameters.
    CGameBoardScreen(ITableShell& shell, enGameMode mode, const CGameParams& params, CKtObject* parent = nullptr);
    ~CGameBoardScreen() override;

    // The living table screen, or null.
    static CGameBoardScreen* Current() { return s_board; }

    CBilliardGame* Game() const { return m_pGame.get(); }
    // The match was deleted by someone else: the screen forgets it.
    void OnMatchDeleted(CBilliardGame* match);
    CCueStick& CueStick() { return m_cueStick; }
    ITableShell& Shell() { return m_shell; }
    bool IsOnline() const;

    // --- Screen.
    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnActivate(CKtApp* app) override;

    // --- The shot.
    int OnShoot();
    static void OnShotTimer(CKtApp* app, UINT id, DWORD tick);
    void RunShot();
    // The packages the link holds (for a shot or the chat ticker) are let go.
    void LetHeldPackagesGo();
    void PlayCueStrokeAnimation(CKtCanvas* canvas, int power);
    int OnAim(float delta);
    void StopTurnTimer();

    // --- Input handlers of the buttons, toolbar and hot spots.
    int OnMenuButton();
    int OnToolbarCommand(int code);
    int OnAvatarTap(bool right);
    int OnSitDown(int seat);
    int OnPlayBot();
    static void OnBotRequestTimeout(CKtApp* app, UINT id, DWORD tick);

    // --- Drawing and status lines.
    void SetStatus(std::int32_t id1, std::int32_t id2, bool sticky);
    void DrawStatus(CKtCanvas* canvas);
    void DrawButtons();
    void UpdateShotButtons(CKtCanvas* canvas);
    int SetPower(CKtCanvas* canvas, std::int32_t level);
    // Repaints the power bar's area from the back buffer, then its fill `level` pixels long.
    void DrawPowerFill(CKtCanvas* canvas, std::int32_t level);
    int DrawEnglish(CKtCanvas* canvas, int x, int y);
    void DrawCalledPocket(CKtCanvas* canvas, std::int32_t pocketId);
    void DrawBallIcon(CKtCanvas* canvas, const char* item, int x, int y, int r);
    void DrawGroupIndicators(CKtCanvas* canvas);
    void DrawPlayerNames(CKtCanvas* canvas);
    int DrawTurnTimer(CKtCanvas* canvas);
    void DrawAnimation(CKtCanvas* canvas);
    void DrawOverlay(CKtCanvas*) {}
    void SetAvatars(std::int32_t left, std::int32_t right);
    void ShowChatLine(const std::u16string& text);
    void CreateChatEdit(const std::u16string& text);
    // Whether a message is a chat line, and the line it carries with its speaker's name. Both the
    // ticker and the chat screen read received lines here: a line from nobody this table knows (a
    // seat that is not another player's, a watcher the table never heard of) is nothing.
    static bool IsChatLine(const NetMessage& message);
    std::optional<ReceivedChatLine> ReadChatLine(const NetMessage& message) const;
    // A line the ticker shows and the history keeps, while the player takes chat.
    void OnChatLine(const ReceivedChatLine& line);
    // The looping "joined" animation: the local player's after joining, or the opponent's.
    void PlayJoinAnimation(bool opponent);
    CKtCanvas* ChatStrip() const { return m_pChatStrip.get(); }
    // The line the ticker showed last.
    const std::u16string& TickerLine() const { return m_szTickerLine; }
    // The names drawn under the two seats' pictures, left and right.
    std::pair<std::u16string, std::u16string> SeatLabels() const;
    void Redraw();

    // --- Online table.
    // The network link the table sends through (not owned); null stand-alone.
    void SetLink(ITableLink* link) { m_pLink = link; }
    LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink* link, NetError* error) override;
    LRESULT OnNetReply(CKtNetLink* link, NetInformation* information) override;
    void OnGamePacket(const GamePacket& packet, std::int32_t sender);
    void OnPlayerJoined(std::int32_t seat, std::u16string name);
    void OnPlayerLeft(std::int32_t seat);
    // The right place shows the Play Bot button while a seated player has nobody opposite.
    void UpdateFreeSeat();
    // The server's bot sat down on its own turn: asks it for its shot.
    void HandTurnToSeatedBot();
    void OnWatcherSeated(std::int32_t seat, std::int32_t watcherId, std::u16string name);
    // A name as the table shows it: a guest's identity reads "Guest" and its number, the server's bot "Bot_".
    static std::u16string FixedPlayerName(std::u16string name);
    void OnReadyNumber(std::int32_t number);
    void OnAvatarNumber(std::int32_t seat, std::int32_t number);
    void SendTableState(std::int32_t seat);
    void OnSeatGranted();
    // The client logged in again by itself after its connection broke: the server that took the
    // new connection may have no table for it (it let the old one go, or it started afresh). The
    // table asks the other seat for its picture, a request the server relays only for a device at
    // a table, and ends online play as on a lost connection when the server refuses it.
    void CheckTableAfterLogin();
    // Whether the error refuses that check (the chat screen, the listener while it is up, asks).
    bool IsRefusedTableCheck(const NetError& error) const;
    static bool IsTableCheck(const NetMessage* request);
    // The connection is gone: the game is over (no shot runs or starts, the turn timer stops), the
    // link is offline, and a seated player's status line says so. The table screen's own error
    // handling and the chat screen's both end the game here.
    void EndOnlineGame();
    void OnAvatarPicture(std::int32_t sender, std::span<const std::uint8_t> payload);
    // The lobby's start of an online table (after the screen is shown).
    void ApplyOnlineStart(const OnlineTableStart& start);
    // What the seat protocol learns of the table from the lobby's start.
    static CSeatProtocol::Arrival ArrivalOf(const OnlineTableStart& start);
    std::int32_t SeatedPlayers() const { return m_nSeatedPlayers; }
    // Who may tell this table what, and when: the table asks it about every packet and tells it
    // what happens.
    const CSeatProtocol& Seats() const { return m_seats; }
    std::int32_t Watchers() const { return m_seats.Watchers(); }
    const std::list<std::int32_t>& WatcherIds() const { return m_seats.WatcherIds(); }
    bool IsOpponentSeated() const { return m_seats.IsOpponentSeated(); }
    void SetOpponentSeated(bool seated) { m_seats.SetOpponentSeated(seated); }
    bool IsStateKnown() const { return m_seats.IsStateKnown(); }
    bool AwaitsTableState() const { return m_seats.AwaitsTableState(); }
    bool AwaitsGroupChoice() const { return m_seats.AwaitsGroupChoice(); }
    void SetStateKnown(bool known) { m_seats.SetStateKnown(known); }

    // --- Game end.
    void RunGameEnd(bool won);
    // The player's record of a finished game: stored against the computer, counted in the player
    // popup at an online table.
    void CountFinishedGame(bool won);

    // --- IBilliardHost.
    // Not while the screen makes its match: a new online match is set up as one made before its
    // table screen, so the own seat (not a last winner) decides who breaks.
    bool HasTableScreen() const override { return m_pGame != nullptr; }
    bool IsSoundOn() const override;
    bool IsAimHintOn() const override;
    std::int32_t OwnSeat() const override;
    std::int32_t LastWinner() const override { return m_nLastWinner; }
    void SetLastWinner(std::int32_t winner) override { m_nLastWinner = winner; }
    std::int32_t OpponentReady() const override { return m_nOpponentReady; }
    void SetOpponentReady(std::int32_t ready) override { m_nOpponentReady = ready; }
    std::u16string OpponentName() const override { return m_szOpponentName; }
    std::u16string DisplayName() const override;
    DWORD TickCount() override;
    void SleepMs(DWORD ms) override;
    bool IsEnding() override;
    void SetStatus(std::int32_t line1, std::int32_t line2) override { SetStatus(line1, line2, false); }
    void CountPocketed(EPlayerSide side) override;
    void SetPowerLevel(std::int32_t level) override;
    void RedrawTable() override { Redraw(); }
    void RestartTurnTimer() override;
    void PlaySound(std::int32_t effectId) override;
    void LoadBallPictures(CBall& ball) override;
    void ShowSecondFoulWarning() override;
    std::int32_t AskGroup() override;
    void StartShotTimer() override;
    void KillShotTimer() override;
    void SendGroupPacket(std::int32_t group) override;
    void AwaitGroupChoice() override;
    void SendBotTurnPacket() override;
    void OnGameWon() override { RunGameEnd(true); }
    void OnGameLost() override { RunGameEnd(false); }
    void ResetCueStick() override;
    void ShowCueStickAtCueBall() override;
    void HideCueStick() override;
    void ShowAimHint() override;
    void PlanComputerShot() override;

    // --- IComputerShotView.
    void ShowStick(const CCueStick& stick, int power) override;
    void ResetSpinMarker() override;

    // --- State, for the widgets and tests.
    const std::u16string& StatusLine1() const { return m_szStatus1; }
    const std::u16string& StatusLine2() const { return m_szStatus2; }
    bool IsDragging() const { return m_bDragging != 0; }
    bool IsToolbarShown() const;
    bool IsPopupShown() const;
    CInfoWnd* TablePopup() const { return m_pTableInfo; }
    CInfoWnd* PlayerPopup() const { return m_pPlayerInfo; }
    int OnInfoPopupCommand(CInfoWnd* popup, int code);
    // Brings the player popup's facts up to date for the own player (0) or the opponent (1),
    // without showing it: the chat screen shows it over itself.
    void PreparePlayerPopup(int opponentMode);
    bool RulesDone() const { return !m_seats.RulesWait(); }
    CPowerBar* PowerBar() const { return m_pPowerBar; }
    CGameToolBar* Toolbar() const { return m_pToolbar; }
    CEnglishCtrl* SpinPad() const { return m_pEnglish; }
    CKtCanvas* BackBuffer() const { return m_pBackBuffer.get(); }
    CFrameAnimation* Animation() const { return m_pAnimation; }
    std::int32_t PocketedLocal() const { return m_nPocketedLocal; }
    std::int32_t PocketedOpponent() const { return m_nPocketedOpponent; }

    // The player's stored average turn time, which every shot, time-out and table state carries.
    std::int32_t StoredAverageTurn() const;
    // One timed turn of the player goes into the stored average; the player popup shows it at once.
    void CountTurnTime(std::int32_t seconds);

    // Turn stopwatch: seconds of the day (UTC).
    static std::int32_t SecondOfDay();
    // Seconds since a second of the day; a turn across midnight counts on into the next day.
    static std::int32_t TurnSeconds(std::int32_t start);

private:
    void CreateChildren();
    CKtButton* AddSkinButton(int id, const char* normal, const char* active, const char* disabled,
        const char* keyItem, KtNotifyHandler handler);
    void AddSkinPicture(int id, const char* item);

    // Pen input.
    LRESULT OnPenDown(int x, int y);
    LRESULT OnPenMove(int x, int y);
    LRESULT OnPenUp(int x, int y);
    void OnTurnTimeout();
    // A turn that ran out, here or on the other device: the turn passes and the status lines say so.
    void PassTimedOutTurn();
    const CBall* BallAtPoint(int x, int y) const;
    RECT HandArea(bool press) const;
    bool LocalTurn() const;
    bool OpponentTurnNow() const;
    bool NoOpponent() const;
    bool AnimationRuns() const;
    void StopAnimation();
    // Both players are at the table: the one to shoot has the ball in hand, the other waits.
    void ShowOpeningTurnStatus();
    void HideToolbar();
    // Another screen opens from the toolbar: the table's animation stops, the turn timer pauses
    // and the toolbar closes.
    void LeaveForToolbarScreen();
    // Lets a toggled toolbar button show its new state for a moment, then closes the toolbar.
    void CloseToolbarAfterToggle();
    void ResetMenuButton();
    void SetMenuButtonPictures(bool open);
    void RunDeferredRules();
    void Wait(DWORD ms);

    // Drawing pieces.
    void CopyBackBuffer(CKtCanvas* canvas, bool wholeCanvas);
    // The table the stick is drawn over: back buffer, balls, turn and group indicators, status line.
    void DrawTableUnderStick(CKtCanvas* canvas);
    void DrawTurnIndicator(CKtCanvas* canvas);
    void DrawBallsOn(CKtCanvas* canvas);
    void DrawStick(CKtCanvas* canvas, bool guide);
    void PlaceTurnShift(float angle);
    void DrawCalledPocketIfOnEight(CKtCanvas* canvas);
    // Paints the visible avatar pictures into the back buffer, so that redraws keep them.
    void DrawAvatarsOnBackBuffer();
    void DrawTurnTimerIfRunning(CKtCanvas* canvas);
    void RedrawAimingPicture(const POINT* point);
    bool OnEightCallable() const;
    std::span<const CBall> Balls() const;
    CShotTableView TableView() const;
    bool AllBallsAtRest() const;
    void ReplaceAnimation(CFrameAnimation* animation);
    // The chat ticker let the packages it held go on (once, however it ended).
    void ReleaseTickerHold();
    bool AnimationMayShow() const;
    bool OpponentIsBot() const;
    // Someone sat down: a message box the table shows (the bot service, the leave question) ends
    // with 0, as if nothing was chosen.
    void EndShownBox();
    // A watcher left or sat down: counted off and told in the ticker; false for an unknown id.
    bool ForgetWatcher(std::int32_t id);
    // On a watcher's device: a seat's place shows its player (picture and hot spot) or, while the
    // seat is free, the sit-down button; and the name of the seat's player.
    void ShowWatchedSeat(std::int32_t seat, bool taken);
    // On a watcher's device: the picture a seat's place shows (an avatar number, or the server's
    // bot's picture).
    void ShowWatchedPicture(std::int32_t seat, std::int32_t avatar);
    void NameWatchedSeat(std::int32_t seat, const std::u16string& name);
    // The player popup's figures a received packet carries (the sender's turn time; in a table
    // state to a watcher also the sender's popup figures).
    void TakePopupFigures(const GamePacket& packet, std::int32_t sender, bool wholeState);
    // A packet carrying the stored average turn time: the turn-time event (others add their own).
    GamePacket TurnTimePacket() const;
    void SendPacket(std::int32_t seat, const GamePacket& packet);
    // An event of the local player's turn (shot, called pocket, placed cue ball, aim, group,
    // time-out) goes to the seat given, the whole table in every state. Against the server's bot,
    // which takes nothing but its turn, it goes to each watcher instead, so that watchers see
    // that game shot by shot too.
    void SendTurnEvent(std::int32_t seat, const GamePacket& packet);
    GamePacket TablePacket() const;
    void OnFullState(const GamePacket& packet, std::int32_t sender, bool watcher, bool shown);
    // The player of a seat on this device: a seated device is player 1 and the other seat player
    // 2; a watcher sees seat 1 as player 1.
    CPlayer& PlayerOfSeat(std::int32_t seat) const;
    // The player whose side a received packet tells (a watcher's state tells seat 1's).
    CPlayer& SenderSide(std::int32_t sender) const;
    static CPlayer& OpponentOf(const CPlayer& player);
    // The seat whose turn it is now (0 while the match has no players).
    std::int32_t TurnSeat() const;
    // The shot that ran has been judged by the rules: what the table held for them is judged again.
    void TakeHeldPackets();
    // The connection is gone: the game ends, the box tells why, the link is closed and deleted and
    // the main menu shows; with dropTable the table screen and match are deleted afterwards.
    void AbandonTable(UINT text, bool dropTable);

    static LRESULT NotifyShoot(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyAimRight(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyAimLeft(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyMenu(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyToolbar(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifySitLeft(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifySitRight(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyPlayBot(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyInfoPopup(void* target, CKtApp*, CKtControl*, int code);
    void ShowInfoPopup(CInfoWnd* popup, int opponentMode);
    void FillInfoPopup(CInfoWnd* popup, int opponentMode);
    void CountPocketedBalls();
    static LRESULT NotifyLeftAvatar(void* target, CKtApp*, CKtControl*, int code);
    static LRESULT NotifyRightAvatar(void* target, CKtApp*, CKtControl*, int code);

    static CGameBoardScreen* s_board;

    ITableShell& m_shell;
    enGameMode m_mode = kModeComputer;
    CSeatProtocol m_seats;
    CCueStick m_cueStick;
    std::unique_ptr<CBallArtCache> m_pArt;
    std::unique_ptr<CBilliardGame> m_pGame;

    std::int32_t m_nTurnClockStart = 0;
    bool m_bTurnClock = false;
    std::int32_t m_nPocketedOpponent = 0;
    std::int32_t m_nPocketedLocal = 0;
    bool m_bStatusSticky = false;
    std::u16string m_szStatus1;
    std::u16string m_szStatus2;
    CTurnTimer* m_pTurnTimer = nullptr;
    std::unique_ptr<CKtStripFont> m_pFont;
    CPowerBar* m_pPowerBar = nullptr;
    CEnglishCtrl* m_pEnglish = nullptr;
    std::unique_ptr<CKtCanvas> m_pBackBuffer;
    std::unique_ptr<CKtCanvas> m_pChatStrip;
    int m_bDragging = 0;
    float m_freeSpotX = 0.0f;  // The last spot of a drag where the cue ball lay on no object ball.
    float m_freeSpotY = 0.0f;
    std::int32_t m_nOpponentReady = -1;
    int m_bChatOpen = 0;
    CFrameAnimation* m_pAnimation = nullptr;
    bool m_bTickerHolds = false;  // The chat ticker holds the link's packages.
    std::u16string m_szTickerLine;
    bool m_bAbandoned = false;    // The connection was lost: the link's messages are no longer taken.
    std::int32_t m_nSendSeat = 0;
    std::int32_t m_nLastWinner = -1;
    std::int32_t m_nSeatedPlayers = 0;
    std::map<std::int32_t, std::u16string> m_watcherNames;  // Of the watchers whose joining was told.
    std::u16string m_szSeat1Name;
    std::u16string m_szOpponentName;
    std::int32_t m_nTableNumber = 0;
    bool m_bBoardDrawEnabled = true;
    CGameToolBar* m_pToolbar = nullptr;
    CKtLabel* m_pStatusLabel = nullptr;
    ITableLink* m_pLink = nullptr;
    CInfoWnd* m_pTableInfo = nullptr;
    CInfoWnd* m_pPlayerInfo = nullptr;
};
