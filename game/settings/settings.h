// Everything the game remembers between runs: preferences, the remembered login, the stand-alone
// game's choices, the chosen avatar, the twenty chat phrases and the connection settings; plus the
// built-in smiley table (not stored). Loaded once at start and saved once at exit by the
// application; in between the screens read and change it in memory on the user-interface thread.
//
// The password is kept in memory for the run. It is never stored in clear: the record's password
// field is always written as zeros, and while "remember me" is set the password is stored as the
// value "SavedPassword" sealed by the platform's data protection.
#pragma once

#include "game/settings/options_record.h"
#include "game/settings/smiley_list.h"
#include "platform/base/types.h"
#include "transport/client/net_client_params.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The game's registry key (under HKEY_LOCAL_MACHINE) and its network subkey.
inline constexpr const char16_t* kGameRegistryKey = u"Software\\Velnor\u2122\\Kuvo";
inline constexpr const char16_t* kNetRegistryKey = u"Software\\Velnor\u2122\\Kuvo\\TM";
inline constexpr const char16_t* kOptionsValue = u"Options";
inline constexpr const char16_t* kSavedPasswordValue = u"SavedPassword";

// What the player is told when the stored settings cannot be used or kept.
inline constexpr const char16_t* kOptionsKeptAsideNotice =
    u"Your stored options were longer than this game can read. A copy was kept aside.";
inline constexpr const char16_t* kOptionsShortKeptAsideNotice =
    u"Your stored options were shorter than this game reads. A copy was kept aside and the defaults fill in the rest.";
inline constexpr const char16_t* kOptionsUnreadableNotice =
    u"Your stored options could not be read. They are left as they are and the defaults are used.";
inline constexpr const char16_t* kSettingsNotSavedNotice = u"Your settings could not be saved.";

class CSettings {
public:
    CSettings();
    virtual ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // true saves everything, false loads everything; always answers true. What the player must know
    // (a stored record kept aside or left alone, a failed save) goes to the player notices.
    bool Serialize(bool save);

    BYTE GetSound() const { return m_record.sound; }
    void SetSound(int on) { m_record.sound = static_cast<BYTE>(on); }
    BYTE GetShowTimer() const { return m_record.showTimer; }
    void SetShowTimer(int on) { m_record.showTimer = static_cast<BYTE>(on); }
    // While the guest flag is set the guest name as players see it ("GUEST_12" reads "Guest12";
    // "Guest" before the server gave one), else the stored user name.
    std::u16string GetDisplayName() const;
    const WCHAR* GetUserName() const { return m_record.userName; }
    void SetUserName(const WCHAR* name);
    const WCHAR* GetPassword() const { return m_password; }
    void SetPassword(const WCHAR* password);
    BYTE GetRememberMe() const { return m_record.rememberMe; }
    void SetRememberMe(int on) { m_record.rememberMe = static_cast<BYTE>(on); }
    const WCHAR* GetGuestName() const { return m_record.guestName; }
    void SetGuestName(const WCHAR* name);
    BYTE IsGuest() const { return m_record.guest; }
    void SetGuest(int on) { m_record.guest = static_cast<BYTE>(on); }
    BYTE GetAimHint() const { return m_record.aimHint; }
    void SetAimHint(int on) { m_record.aimHint = static_cast<BYTE>(on); }
    BYTE GetAdvanced() const { return m_record.advanced; }
    void SetAdvanced(int on) { m_record.advanced = static_cast<BYTE>(on); }
    BYTE GetNineBall() const { return m_record.nineBall; }
    void SetNineBall(int on) { m_record.nineBall = static_cast<BYTE>(on); }
    BYTE GetChatOn() const { return m_record.chatOn; }
    void SetChatOn(int on) { m_record.chatOn = static_cast<BYTE>(on); }
    BYTE GetSharePicture() const { return m_record.sharePicture; }
    void SetSharePicture(int on) { m_record.sharePicture = static_cast<BYTE>(on); }
    std::int32_t GetAvatarIndex() const { return m_record.avatarIndex; }
    void SetAvatarIndex(std::int32_t index) { m_record.avatarIndex = index; }
    // Phrase 0 to 19; another index answers an empty text (get) or changes nothing (set).
    const WCHAR* GetMyText(int index) const;
    void SetMyText(int index, const WCHAR* text);

    NetClientParams* GetNetClientParams() { return &m_net; }

    int GetSmileyCount() const { return m_smileys.GetCount(); }
    // The i-th smiley from the head, or null past the end (or for a negative index).
    const SmileyEntry* GetSmiley(int index) const;
    const CSmileyList& Smileys() const { return m_smileys; }

    const OptionsRecord& Record() const { return m_record; }

private:
    // The saves answer whether every value was written.
    bool SaveOptions();
    void LoadOptions();
    bool SaveNetwork();
    void LoadNetwork();
    // The "Options" value the save writes for the record held now (the password field zero).
    std::vector<std::uint8_t> StoredOptionsBytes() const;
    // Everything the save writes, as it stands now (the password is stored only with remember-me,
    // which is in the record).
    using SStoredState = std::pair<std::vector<std::uint8_t>, std::vector<std::pair<std::u16string, std::string>>>;
    SStoredState StoredState() const;
    // Each network value's name with the text the save writes for it.
    std::vector<std::pair<std::u16string, std::string>> NetworkTexts() const;

    NetClientParams m_net;
    OptionsRecord m_record;
    CSmileyList m_smileys;
    WCHAR m_password[kNameFieldUnits] = {};
    // Set when the stored "Options" must stay as it is this run (it could not be read, or not kept
    // aside): the record as it was then, so that the save tells a change that cannot be saved.
    std::optional<std::vector<std::uint8_t>> m_optionsAsLoaded;
    // Set when the game key was missing and could not be made: what the save would write then.
    std::optional<SStoredState> m_stateWhereNoneStored;
    // Network values stored in a form the fields do not hold, with what the load made of them.
    std::map<std::u16string, std::string> m_netNotTaken;
};
