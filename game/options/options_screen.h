// The options screen: the game of stand-alone play, the computer's level, the player's avatar (with
// removal of own pictures and the ways to add new ones), and the chat and share-picture switches.
// The choices the player changed reach the settings when the screen is left with Back (result 2);
// the level (arrows and box tap), the share-picture box and picture removal act at once.
#pragma once

#include "game/app/app_screen.h"

#include <string_view>

class CAvatarCarousel;
class CBilliardGame;
class CKtButton;
class CKtCheckBox;
class CKtSkinData;

class COptionsScreen : public CAppScreen {
public:
    enum : int {
        ID_BACKGROUND = 2,
        ID_TITLE_BOX = 3,
        ID_TITLE = 4,
        ID_LEVEL_CAPTION = 5,
        ID_AVATAR_CAPTION = 6,
        ID_ONLINE_CAPTION = 7,
        ID_LEVEL_BOX = 8,
        ID_CAROUSEL = 9,
        ID_BACK = 10,
        ID_DOWNLOAD = 11,
        ID_BROWSE = 12,
        ID_REMOVE = 13,
        ID_CHAT = 15,
        ID_SHARE_PICTURE = 16,
        ID_EIGHT_BALL = 18,
        ID_NINE_BALL = 19,
        ID_LEVEL_LEFT = 20,
        ID_LEVEL_RIGHT = 21,
        ID_BEGINNER = 22,
        ID_ADVANCED = 23,
        ID_SHARE_CAPTION = 24,
        ID_CHAT_CAPTION = 25,
    };
    static constexpr int kResultLeft = 2;
    // The message of a game-type change while a game of the other type exists.
    static constexpr UINT kStringRestartNeeded = 27;

    explicit COptionsScreen(CKtObject* parent, CKtSkinData* skin = nullptr);
    ~COptionsScreen() override;

    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    LRESULT OnActivate(CKtApp* app) override;

    void OnBack();
    void OnRemove();
    void OnDownload();
    void OnBrowse();
    void OnEightBall();
    void OnNineBall();
    void OnDifficultyLeft();
    void OnDifficultyRight();
    void OnChatBox();
    void OnMyPictureBox();
    // A pen press in the level box: the level flips, as with the arrows.
    void OnLevelBoxPressed();

    void SetRemoveDisabled(bool disabled);

    CAvatarCarousel* Carousel() const { return m_carousel; }
    bool ChatOn() const { return m_chat != 0; }
    bool SharePicture() const { return m_sharePicture != 0; }
    bool GameTypeChanged() const { return m_gameTypeChanged != 0; }

protected:
    // Asks whether a game-type change may wait for the next game; answers the box's result.
    virtual int AskRestartNeeded();

private:
    static LRESULT NotifyChild(void* target, CKtApp* app, CKtControl* control, int code);

    template <class TButton>
    TButton* AddButton(UINT layer, int id, std::string_view item, std::string_view activeItem,
                       std::string_view disabledItem);
    // The match whose game type the boxes show and whose mode limits what may change: the
    // application's, unless it is an online match the player has left.
    CBilliardGame* BoundGame() const;
    bool IsOnlineGame() const;
    void FlipLevel();
    void ShowLayer(UINT layer, bool visible);
    bool IsLayerShown(UINT layer);
    void RunAddPictures(int (*run)(CGameApp*, CAppScreen*));
    void ReplaceNextGameParams(int gameType);
    void AnnounceAvatar();
    void PlayClickSound();
    void Redraw();

    CKtSkinData* m_skin;
    BYTE m_chat = 0;
    BYTE m_sharePicture = 0;
    // What the screen showed when it opened; Back stores only what differs from it.
    BYTE m_chatShown = 0;
    BYTE m_sharePictureShown = 0;
    int m_avatarShown = 0;
    BYTE m_gameTypeChanged = 0;
    CAvatarCarousel* m_carousel = nullptr;
    RECT m_levelBox{0, 0, 0, 0};  // Pen presses inside (right and bottom edges outside) flip the level.
};

// Runs the options screen modally over the parent (the main menu's and the toolbar's entry).
int RunOptionsScreen(CGameApp* app, CAppScreen* parent);
