/*
 * Runs the modal screen for level, game type, chat, picture sharing and avatar. The constructor
 * builds the widgets from the skin and fills them from the settings; OnActivate then fits them to
 * the bound match and the level. Clicks reach the handlers through NotifyChild, while keys and
 * notifications go to the carousel first. Level and sharing are stored as they change; game type,
 * chat and avatar wait for OnBack, though ticking the sharing box also stores the avatar.
 * BoundGame decides which match, if any, limits the choices.
 */
#include "game/options/options_screen.h"

#include "engine/billiard_game.h"
#include "engine/game_params.h"
#include "engine/match_state.h"
#include "engine/players/player.h"
#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/button.h"
#include "framework/controls/check_box.h"
#include "framework/controls/picture.h"
#include "framework/skins/skin_data.h"
#include "framework/widgets/layer.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/app/screen_factories.h"
#include "game/avatars/avatar_store.h"
#include "game/menu/skin_widgets.h"
#include "game/options/avatar_carousel.h"
#include "game/options/options_seams.h"
#include "game/pickers/picker_support.h"
#include "game/sound/sound_player.h"
#include "platform/messages.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr int kDimmedAlpha = 45;  // The level's caption and box while the level cannot change.

constexpr const char* kSlotItems[CAvatarCarousel::kSlotCount] = {"wndOptionsAvatarFrame1", "wndOptionsAvatarFrame2",
                                                                  "wndOptionsAvatarFrame3"};

// Falls back to the app's main skin when none is given. Without an app the result is null, which
// AddButton checks before it reads images.
CKtSkinData* MainSkin(CKtSkinData* skin)
{
    if (skin != nullptr) return skin;
    CGameApp* game = GetGameApp();
    return game != nullptr ? game->m_pSkinMain : nullptr;
}

// The smallest rectangle that holds both: {10, 20, 50, 60} and {40, 10, 90, 30} give {10, 10, 90,
// 60}.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Registers the options screen with the main menu and the table's toolbar.
const struct SOptionsRegistrar {
    // The constructor of the static object below runs during static initialization, so the factory
    // is filled in without an explicit call.
    SOptionsRegistrar() { ScreenFactories().runOptions = &RunOptionsScreen; }
} s_optionsRegistrar;

}  // namespace

COptionsScreen::COptionsScreen(CKtObject* parent, CKtSkinData* skin)
    : CAppScreen(1, 0, 0, 320, 240, parent), m_skin(MainSkin(skin))
{
    CGameApp* game = GetGameApp();
    CSettings* settings = game != nullptr ? &game->m_Settings : nullptr;
    m_chat = settings != nullptr ? settings->GetChatOn() : 0;
    m_sharePicture = settings != nullptr ? settings->GetSharePicture() : 0;
    // The values found on opening are kept beside the edited ones, so OnBack can tell a change
    // from an untouched value.
    m_chatShown = m_chat;
    m_sharePictureShown = m_sharePicture;

    AddSkinPicture(this, 1, ID_BACKGROUND, m_skin, "wndLogin", true);
    AddSkinPicture(this, 2, ID_TITLE_BOX, m_skin, "wndTitleBox");
    AddSkinPicture(this, 3, ID_TITLE, m_skin, "wndOptionsTitle");
    AddSkinPicture(this, 4, ID_LEVEL_CAPTION, m_skin, "wndDificulty");
    AddSkinPicture(this, 5, ID_AVATAR_CAPTION, m_skin, "wndOptionsPictureSelector");
    AddSkinPicture(this, 6, ID_ONLINE_CAPTION, m_skin, "wndOnline");
    AddSkinPicture(this, 7, ID_LEVEL_BOX, m_skin, "wndDificultyBox");
    m_levelBox = PickerItemRect(m_skin, "wndDificultyBox");

    // The carousel covers its box and both arrows, because the arrows are its children and are
    // placed relative to its corner.
    const RECT carouselRect = Union(PickerItemRect(m_skin, "wndOptionsAvatarBox"),
                                    Union(PickerItemRect(m_skin, "wndOptionsAvatarLeft"),
                                          PickerItemRect(m_skin, "wndOptionsAvatarRight")));
    m_carousel = new CAvatarCarousel(ID_CAROUSEL, carouselRect, nullptr, this,
                                     game != nullptr ? game->m_pAvatarStore : nullptr);
    AddChild(8, m_carousel);
    m_carousel->CreateFrame(m_skin, "wndOptionsAvatarBox");
    m_carousel->CreateArrow(m_skin, "wndOptionsAvatarLeft", "wndOptionsAvatarLeftActive", true);
    m_carousel->CreateArrow(m_skin, "wndOptionsAvatarRight", "wndOptionsAvatarRightActive", false);
    // The Remove button does not exist yet at this point. SetRemoveDisabled looks it up by id on
    // each call and skips a missing one, so an early report does no harm.
    m_carousel->SetRemoveStateHandler([this](bool disabled) { SetRemoveDisabled(disabled); });

    AddButton<CKtButton>(9, ID_REMOVE, "wndOptionsRemove", "wndOptionsRemoveActive", "wndOptionsRemoveDisabled");
    AddButton<CKtButton>(10, ID_BACK, "wndOptionsBack", "wndOptionsBackActive", "");
    AddButton<CKtButton>(11, ID_DOWNLOAD, "wndOptionsDownload", "wndOptionsDownloadActive",
                         "wndOptionsDownloadDisabled");
    AddButton<CKtButton>(12, ID_BROWSE, "wndOptionsBrowse", "wndOptionsBrowseActive", "");
    auto* eightBall = AddButton<CKtCheckBox>(13, ID_EIGHT_BALL, "wndEightball", "wndEightball_hl", "wndEightBallDisabled");
    auto* nineBall = AddButton<CKtCheckBox>(14, ID_NINE_BALL, "wndNineball", "wndNineball_hl", "wndNineBallDisabled");
    // Greyed when disabled, as the game-type boxes are: at an online table they must not look live.
    AddButton<CKtButton>(15, ID_LEVEL_LEFT, "wndDificultyLeftArrow", "wndDificultyLeftArrow_hl",
                         "wndDificultyLeftArrowDisabled");
    AddButton<CKtButton>(16, ID_LEVEL_RIGHT, "wndDificultyRightArrow", "wndDificultyRightArrow_hl",
                         "wndDificultyRightArrowDisabled");
    auto* chat = AddButton<CKtCheckBox>(17, ID_CHAT, "wndOptionsChatCheckBox", "wndOptionsChatCheckBoxActive", "");
    auto* share = AddButton<CKtCheckBox>(18, ID_SHARE_PICTURE, "wndOptionsMyPictureCheckbox",
                                         "wndOptionsMyPictureCheckboxActive", "");
    AddSkinPicture(this, 22, ID_BEGINNER, m_skin, "wndBeginnerImage");
    AddSkinPicture(this, 23, ID_ADVANCED, m_skin, "wndAdvancedImage");
    AddSkinPicture(this, 24, ID_SHARE_CAPTION, m_skin, "wndSharePictureBmp");
    AddSkinPicture(this, 25, ID_CHAT_CAPTION, m_skin, "wndChatBmp");

    const bool nine = settings != nullptr && settings->GetNineBall() == 1;
    // The two boxes start as opposites, and OnEightBall and OnNineBall keep them so.
    eightBall->SetChecked(!nine);
    nineBall->SetChecked(nine);
    chat->SetChecked(m_chat != 0);
    share->SetChecked(m_sharePicture != 0);

    POINT slots[CAvatarCarousel::kSlotCount];
    const RECT* carouselOnScreen = m_carousel->GetRect();
    for (int k = 0; k < CAvatarCarousel::kSlotCount; ++k) {
        const RECT slot = PickerItemRect(m_skin, kSlotItems[k]);
        // Skin positions are on the screen, slot positions are relative to the carousel: a slot at
        // x 70 in a carousel starting at 50 is passed as 20.
        slots[k] = POINT{slot.left - carouselOnScreen->left, slot.top - carouselOnScreen->top};
    }
    const int avatarIndex = settings != nullptr ? settings->GetAvatarIndex() : 0;
    // The selection has to come first: SetSlotPositions refreshes the row, and that refresh should
    // already show the chosen avatar.
    m_carousel->SetSelected(avatarIndex);
    m_carousel->SetSlotPositions(slots);
    // Read back from the carousel, not from the settings, because an index outside the store has
    // become 0. Comparing with the raw index would make OnBack take that correction for the
    // player's choice.
    m_avatarShown = m_carousel->GetSelected();
    // Only one level picture may show at a time; OnActivate later picks the right one from the
    // app's level.
    ShowLayer(23, false);
    m_gameTypeChanged = 0;
    // SetSelected does not call the remove handler, so the button's first state is set here.
    SetRemoveDisabled(m_carousel->GetSelected() < CAvatarStore::kBuiltInCount);
}

COptionsScreen::~COptionsScreen() = default;

template <class TButton>
TButton* COptionsScreen::AddButton(UINT layer, int id, std::string_view item, std::string_view activeItem,
                                   std::string_view disabledItem)
{
    const RECT place = PickerItemRect(m_skin, item);
    // The rectangle includes its right and bottom edges, hence the + 1: left 10 and right 49 make
    // a width of 40.
    auto* button = new TButton(id, place.left, place.top, place.right - place.left + 1, place.bottom - place.top + 1, this);
    if (m_skin != nullptr) {
        button->SetImage(m_skin->GetBitmap(item));
        button->SetActiveImage(m_skin->GetBitmap(activeItem));
        // Only a button that names a disabled item gets an image for that state.
        if (!disabledItem.empty()) button->SetDisabledImage(m_skin->GetBitmap(disabledItem));
        COLORREF key = 0xFFFFFFFF;
        m_skin->GetColorKey(item, &key);
        button->SetColorKey(key);
    }
    // Set on every button made here, so that clicks from all of them arrive in the one static
    // NotifyChild.
    button->SetNotify(this, &NotifyChild);
    AddChild(layer, button);
    return button;
}

LRESULT COptionsScreen::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    int local = 0;
    if (handled == nullptr) handled = &local;
    // The carousel sees these messages before the base class, so the left and right keys turn the
    // row. Whatever it does not mark as handled goes on below.
    if (message == KTM_NOTIFY || message == WM_KEYDOWN || message == WM_KEYUP) {
        m_carousel->OnMessage(app, message, wParam, lParam, handled);
        if (*handled) return 0;
    }
    if (message == WM_LBUTTONDOWN) {
        // The coordinates are signed 16-bit values; without the cast to short, -1 would arrive as
        // 65535.
        const POINT point{static_cast<LONG>(static_cast<short>(LOWORD(lParam))),
                          static_cast<LONG>(static_cast<short>(HIWORD(lParam)))};
        // Both edges count as inside, in line with the inclusive rectangles that AddButton
        // measures.
        if (point.x >= m_levelBox.left && point.x <= m_levelBox.right && point.y >= m_levelBox.top &&
            point.y <= m_levelBox.bottom) {
            OnLevelBoxPressed();
            *handled = 1;
            return 0;
        }
    }
    return CAppScreen::OnMessage(app, message, wParam, lParam, handled);
}

LRESULT COptionsScreen::OnActivate(CKtApp* app)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return 0;
    // A bound match overrides the stored game type in the boxes. m_gameTypeChanged stays
    // untouched, so OnBack does not store what is only displayed here.
    if (const CBilliardGame* match = BoundGame()) {
        const bool eight = match->IsEightBall();
        static_cast<CKtCheckBox*>(FindChild(ID_EIGHT_BALL))->SetChecked(eight);
        static_cast<CKtCheckBox*>(FindChild(ID_NINE_BALL))->SetChecked(!eight);
        // An online match fixes the game type; for any other match the boxes stay usable.
        FindChild(ID_EIGHT_BALL)->SetDisabled(IsOnlineGame());
        FindChild(ID_NINE_BALL)->SetDisabled(IsOnlineGame());
    }
    // The level cannot change during an online game: its caption and empty box are dimmed with the
    // greyed arrows.
    const bool online = IsOnlineGame();
    for (const int id : {int(ID_LEVEL_CAPTION), int(ID_LEVEL_BOX)})
        if (auto* picture = dynamic_cast<CKtPicture*>(FindChild(id))) picture->SetAlpha(online ? kDimmedAlpha : 100);
    FindChild(ID_LEVEL_LEFT)->SetDisabled(online);
    FindChild(ID_LEVEL_RIGHT)->SetDisabled(online);
    // Both level pictures are hidden online, which leaves the dimmed box empty.
    if (online) {
        ShowLayer(22, false);
        ShowLayer(23, false);
        return 0;
    }
    // Layer 22 holds the beginner picture for level 0 and layer 23 the advanced one for level 1.
    ShowLayer(22, game->m_nAiLevel == 0);
    ShowLayer(23, game->m_nAiLevel == 1);
    Redraw();
    return 0;
}

void COptionsScreen::OnBack()
{
    PlayClickSound();
    CGameApp* game = GetGameApp();
    // Without an app there are no settings to write, so the screen just closes.
    if (game == nullptr) {
        EndModal(kResultLeft);
        return;
    }
    const bool nineChecked = static_cast<CKtCheckBox*>(FindChild(ID_NINE_BALL))->IsChecked();
    const bool eightChecked = static_cast<CKtCheckBox*>(FindChild(ID_EIGHT_BALL))->IsChecked();
    // Only what the player changed here is stored: the boxes may show a running game's type, not
    // the stored choice, and untouched values must stay as they are stored.
    CSettings& settings = game->m_Settings;
    // The stored value is 0 for eight-ball and 1 for nine-ball, the same coding the constructor
    // reads back.
    if (m_gameTypeChanged) settings.SetNineBall(eightChecked ? 0 : 1);
    if (m_chat != m_chatShown) settings.SetChatOn(m_chat);
    if (m_sharePicture != m_sharePictureShown) settings.SetSharePicture(m_sharePicture);
    if (m_carousel->GetSelected() != m_avatarShown) settings.SetAvatarIndex(m_carousel->GetSelected());

    // IsOnlineGame is true only when BoundGame returns a match, so the pointer can be used here.
    // During a running online match the screen announces the avatar and closes before reaching the
    // code that replaces the parameters of the next game.
    if (IsOnlineGame() && BoundGame()->State().gamePhase != kPhaseOver) {
        AnnounceAvatar();
        EndModal(kResultLeft);
        return;
    }
    if (m_gameTypeChanged) {
        const int chosen = nineChecked ? kGameNineBall : kGameEightBall;
        const CBilliardGame* match = BoundGame();
        // With no match there is nothing to interrupt, so the new type is prepared without a
        // question.
        if (match == nullptr) {
            ReplaceNextGameParams(chosen);
        } else if (match->Params().gameType != chosen) {
            // A match of the other type is running or finished, so the player is asked first. Any
            // answer but OK leaves the prepared parameters alone, though the stored setting has
            // already changed above. Switching back to the match's own type asks nothing.
            if (AskRestartNeeded() == IDOK) ReplaceNextGameParams(chosen);
        }
    }
    m_gameTypeChanged = 0;
    EndModal(kResultLeft);
}

void COptionsScreen::OnRemove()
{
    // DeleteSelected also moves the selection back by one and reports through the handler if that
    // reaches a built-in avatar.
    m_carousel->DeleteSelected();
    Redraw();
    PlayClickSound();
}

void COptionsScreen::OnDownload()
{
    PlayClickSound();
    // The dialog comes from a function pointer in the seams, which may be null; RunAddPictures
    // checks that.
    RunAddPictures(OptionsSeams().runPictureDownload);
}

void COptionsScreen::OnBrowse()
{
    PlayClickSound();
    RunAddPictures(OptionsSeams().runAvatarBrowse);
}

void COptionsScreen::OnEightBall()
{
    PlayClickSound();
    m_gameTypeChanged = 1;
    auto* eight = static_cast<CKtCheckBox*>(FindChild(ID_EIGHT_BALL));
    auto* nine = static_cast<CKtCheckBox*>(FindChild(ID_NINE_BALL));
    // The other box always gets the opposite of this one, so exactly one is ticked. Unticking
    // eight-ball therefore chooses nine-ball.
    nine->SetChecked(!eight->IsChecked());
    Redraw();
}

void COptionsScreen::OnNineBall()
{
    PlayClickSound();
    m_gameTypeChanged = 1;
    auto* eight = static_cast<CKtCheckBox*>(FindChild(ID_EIGHT_BALL));
    auto* nine = static_cast<CKtCheckBox*>(FindChild(ID_NINE_BALL));
    // The mirror image of OnEightBall: this box leads and the eight-ball box follows.
    eight->SetChecked(!nine->IsChecked());
    Redraw();
}

// There are just two levels, so both arrows do the same thing.
void COptionsScreen::OnDifficultyLeft() { FlipLevel(); }

void COptionsScreen::OnDifficultyRight() { FlipLevel(); }

void COptionsScreen::OnLevelBoxPressed()
{
    // The press arrives from OnMessage by position, not from a button, so disabling the arrows
    // does not stop it and the online case is tested here.
    if (IsOnlineGame()) {
        ShowLayer(22, false);
        ShowLayer(23, false);
        return;
    }
    FlipLevel();
}

void COptionsScreen::OnChatBox()
{
    PlayClickSound();
    // Changes only the edited value; the setting is written by OnBack if it differs from the value
    // found on opening.
    m_chat = m_chat ? 0 : 1;
    Redraw();
}

void COptionsScreen::OnMyPictureBox()
{
    PlayClickSound();
    m_sharePicture = m_sharePicture ? 0 : 1;
    // The switch is stored at once: the table may ask for the avatar while the screen is open, and
    // the link answers from the settings. Unticked, the chosen picture stays chosen (the link tells
    // the table of the first built-in avatar instead), so ticking again brings it back.
    if (CGameApp* game = GetGameApp()) {
        game->m_Settings.SetSharePicture(m_sharePicture);
        // Ticking also stores the avatar selected in the carousel at this moment, so that the
        // picture shared is the one the player sees chosen.
        if (m_sharePicture != 0) game->m_Settings.SetAvatarIndex(m_carousel->GetSelected());
    }
    Redraw();
}

void COptionsScreen::SetRemoveDisabled(bool disabled)
{
    // The button can still be missing while the constructor runs.
    if (CKtControl* remove = FindChild(ID_REMOVE)) remove->SetDisabled(disabled);
    Redraw();
}

int COptionsScreen::AskRestartNeeded()
{
    // Returns the message box's answer, which OnBack compares with IDOK.
    return ShowMessageBoxString(this, MSGBOX_OK_LONG, kStringRestartNeeded);
}

LRESULT COptionsScreen::NotifyChild(void* target, CKtApp*, CKtControl* control, int code)
{
    if (code != KTN_CLICKED) return 0;
    auto* screen = static_cast<COptionsScreen*>(target);
    switch (control->GetId()) {
    case ID_BACK: screen->OnBack(); break;
    case ID_REMOVE: screen->OnRemove(); break;
    case ID_DOWNLOAD: screen->OnDownload(); break;
    case ID_BROWSE: screen->OnBrowse(); break;
    case ID_EIGHT_BALL: screen->OnEightBall(); break;
    case ID_NINE_BALL: screen->OnNineBall(); break;
    case ID_LEVEL_LEFT: screen->OnDifficultyLeft(); break;
    case ID_LEVEL_RIGHT: screen->OnDifficultyRight(); break;
    case ID_CHAT: screen->OnChatBox(); break;
    case ID_SHARE_PICTURE: screen->OnMyPictureBox(); break;
    // A click from an id without a handler here is reported as not handled.
    default: return 0;
    }
    return 1;
}

CBilliardGame* COptionsScreen::BoundGame() const
{
    CGameApp* game = GetGameApp();
    CBilliardGame* match = game != nullptr ? game->m_pGame : nullptr;
    // Only online matches need the test below; a match in any other mode is returned as it is, and
    // so is null.
    if (match == nullptr || match->Mode() != kModeOnline) return match;
    // A left table's screen and match stay (hidden) until the next table is made; opened from
    // anywhere but that table, the screen is for the stand-alone choices again.
    const bool left = match->State().gamePhase == kPhaseOver && GetParent() != game->m_pBoard;
    // For example, an online match that is over, with the screen opened from the menu, gives null,
    // so the level and game type can be changed again. Opened from that match's own table, the
    // match is still returned and the limits stay.
    return left ? nullptr : match;
}

bool COptionsScreen::IsOnlineGame() const
{
    const CBilliardGame* match = BoundGame();
    return match != nullptr && match->Mode() == kModeOnline;
}

void COptionsScreen::FlipLevel()
{
    // The rule is enforced here for the arrows as well as the box. It returns before the sound and
    // before anything is stored.
    if (IsOnlineGame()) {
        ShowLayer(22, false);
        ShowLayer(23, false);
        return;
    }
    PlayClickSound();
    // The new level is derived from what is shown: with layer 22 visible, beginner becomes false
    // and layer 23 appears, and the next flip reverses this.
    const bool beginner = !IsLayerShown(22);
    ShowLayer(22, beginner);
    ShowLayer(23, !beginner);
    // The level is stored at once, whichever way it was chosen, so the stored level is always the
    // one shown.
    if (CGameApp* game = GetGameApp()) {
        // The app's current level and the stored setting are written together, since OnActivate
        // reads the first when it chooses the picture.
        game->m_nAiLevel = beginner ? 0 : 1;
        game->m_Settings.SetAdvanced(game->m_nAiLevel);
    }
    Redraw();
}

void COptionsScreen::ShowLayer(UINT layer, bool visible)
{
    if (CKtLayer* found = FindLayer(layer)) found->SetVisible(visible);
}

bool COptionsScreen::IsLayerShown(UINT layer)
{
    CKtLayer* found = FindLayer(layer);
    // A missing layer counts as hidden, so FlipLevel would then choose beginner.
    return found != nullptr && found->IsVisible();
}

void COptionsScreen::RunAddPictures(int (*run)(CGameApp*, CAppScreen*))
{
    CGameApp* game = GetGameApp();
    if (run == nullptr || game == nullptr) return;
    // Only the result 1 moves the selection; after any other result the carousel keeps its row and
    // choice.
    if (run(game, this) == 1) {
        // SelectLast counts the store again, which is how the carousel learns of pictures added by
        // the dialog, and it enables Remove.
        m_carousel->SelectLast();
        Redraw();
        FlushInputMessages();
    }
}

void COptionsScreen::ReplaceNextGameParams(int gameType)
{
    CGameApp* game = GetGameApp();
    if (game == nullptr) return;
    // The app's pointer holds the only parameters for the next game, so the old object is deleted
    // before a new one takes its place. Deleting a null pointer is harmless in C++.
    delete game->m_pGameParams;
    game->m_pGameParams = new CGameParams;
    // Everything except the game type and the time limit keeps the value a new CGameParams starts
    // with.
    game->m_pGameParams->gameType = gameType;
    game->m_pGameParams->turnTimeLimit = 0;
}

void COptionsScreen::AnnounceAvatar()
{
    CGameApp* game = GetGameApp();
    // The app pointer and the match are used without a check because OnBack calls this only after
    // testing both. An own seat of -1 means nothing is announced.
    if (game->m_nOwnSeat == -1) return;
    const CPlayer* opponent = BoundGame()->State().player2.get();
    // A match without a second player gives an empty name, which does not count as a bot.
    const std::u16string_view name = opponent != nullptr ? opponent->GetName() : u"";
    // The mark is searched for anywhere in the name, not just at its start, and no avatar is sent
    // to such an opponent.
    if (name.find(u"Bot_") != std::u16string_view::npos) return;
    const bool share = static_cast<CKtCheckBox*>(FindChild(ID_SHARE_PICTURE))->IsChecked();
    // Without sharing, index 0 is sent in place of the chosen avatar, so the player's own picture
    // is not given away. Either seam may be null, in which case that message is skipped.
    if (!share) {
        if (OptionsSeams().sendAvatarIndex != nullptr) OptionsSeams().sendAvatarIndex(game, 0, 0);
    } else if (OptionsSeams().sendMyAvatar != nullptr) {
        OptionsSeams().sendMyAvatar(game, 0);
    }
}

void COptionsScreen::PlayClickSound()
{
    if (CGameApp* game = GetGameApp()) game->Click(SOUND_BUTTON);
}

void COptionsScreen::Redraw()
{
    // Does nothing without a canvas, so handlers can call it at any time, even while the
    // constructor runs.
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

int RunOptionsScreen(CGameApp* app, CAppScreen* parent)
{
    // The screen lives on the stack and is gone once DoModal has returned, so anything worth
    // keeping must be in the settings or the app before EndModal.
    COptionsScreen screen(parent);
    return screen.DoModal();
}
