// What the table screen needs from the game's application: the main skin, the player's settings,
// the sound effects, the statistics and the way back to the main menu. The game's application
// implements it; tests give a small stand-in.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

class CKtRichEdit;
class CKtSkinData;
class CKtScreen;
class CAppScreen;
class CAvatarStore;
class CGameApp;
class CSurface;

// The application timer that deletes an abandoned table screen.
inline constexpr UINT kDropTableTimerId = 0x6374;

class ITableShell {
public:
    virtual ~ITableShell() = default;

    virtual CKtSkinData* MainSkin() = 0;

    // Settings and flags every screen reads.
    virtual bool IsSoundOn() const = 0;
    virtual void SetSoundOn(bool on) = 0;  // Also stores the setting.
    virtual bool IsAimHintOn() const = 0;
    virtual void SetAimHintOn(bool on) = 0;
    virtual std::int32_t AiLevel() const = 0;  // 0 Beginner, 1 Advanced.
    // 0 stand-alone, -1 watching, 1 or 2 seated at an online table.
    virtual std::int32_t OwnSeat() const = 0;
    // The seat the server gave after a seat request; by default the game's application's field.
    virtual void SetOwnSeat(std::int32_t seat);
    // The avatar number the chat screen shows for a seat (1 or 2); by default the game's
    // application's field.
    virtual void SetSeatAvatar(std::int32_t seat, std::int32_t avatar);
    virtual bool ShowsTurnTimerBar() const = 0;
    virtual std::u16string DisplayName() const = 0;
    virtual std::int32_t OwnAvatarIndex() const = 0;
    // The small picture of a built-in avatar, or null.
    virtual CSurface* SmallAvatar(std::int32_t index) = 0;

    // The avatar pictures the information popup shows; by default the game's application's.
    virtual CKtSkinData* AvatarSkin();
    virtual CAvatarStore* Avatars();

    // Sound-effect identifiers 1 to 16.
    virtual void PlayEffect(std::int32_t id) = 0;

    // Statistics against the device's computer opponent at the given level, saved at once.
    virtual void RecordComputerGame(bool localWon, std::int32_t aiLevel) = 0;
    // One finished local turn for the average turn time.
    virtual void AddTurnTime(std::int32_t seconds) = 0;

    // The game's skinned message box over the table screen with a string-table text; answers the
    // pressed button (6 Yes, 7 No, 1 OK). Types: 0 Yes/No, 3 long OK.
    // By default the game's own message box.
    virtual int ShowMessage(CKtScreen* tableScreen, int type, UINT stringId);

    // Chat at an online table: whether the player takes chat, the smiley pictures, the rich edit's
    // smileys, and the table's chat history. By default the game's application's.
    virtual bool IsChatOn() const;
    virtual CKtSkinData* SmileySkin();
    virtual void AddSmileys(CKtRichEdit& edit);
    virtual void AddChatLine(const std::u16string& name, std::int32_t seat, const std::u16string& text);

    // The connection is gone for good: the network link is closed (nothing more is sent) and
    // deleted. By default the online screens' own helper.
    virtual void CloseNetLink();
    // The table screen and its match are deleted once the handler running now has returned (a
    // screen never deletes itself inside its own message handling). By default on the game's
    // application timer kDropTableTimerId.
    virtual void DropTableLater();

    // The table screen has hidden itself: the main menu comes to the front.
    virtual void ShowMainMenu() = 0;
    // The options screen, run modally over the table screen.
    virtual void RunOptions(CKtScreen* tableScreen) = 0;
    // The lobby after leaving an online table (the main menu while there is none).
    virtual void ShowLobby() { ShowMainMenu(); }
};

// Makes the match against the computer and its table screen (not yet shown), with the game's
// application as the table's shell; the main menu's stand-alone button calls it through the
// screen factories.
CAppScreen* CreateStandaloneTable(CGameApp* app);
