#include "game/settings/settings.h"

#include "game/app/player_notices.h"
#include "game/settings/server_defaults.h"
#include "game/settings/stored_record.h"
#include "game/text/code_page.h"
#include "game/text/player_name.h"
#include "platform/crypto.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char16_t* kDefaultPhrases[kPhraseCount] = {
    u"Hello",        u"Nice try",       u"We will do better next time", u"Play again?",
    u"Good job",     u"Good game",      u"Oops!",                       u"Ouch!",
    u"Not again!",   u"It's your turn", u"Are you still there?",        u"Sorry, I have to go now",
    u"Yes",          u"No",             u"Goodbye",                     u"Thank you",
    u"You're welcome", u"It was luck",  u"Be right back...",            u"OK, I'm back",
};

struct SmileyDefault {
    const char16_t* code;
    const char* picture;
};
constexpr SmileyDefault kSmileys[] = {
    {u":)", "1.Smile"},        {u":o", "2.Surprised"},     {u"(y)", "3.Thumbs up"},     {u"(n)", "4.Thumbs down"},
    {u"(f)", "5.Red rose"},    {u":d", "6.Open-mouthed"},  {u":p", "7.Tongue out"},     {u":(", "8.Sad"},
    {u":|", "9.Disappointed"}, {u":$", "10.Embarrassed"},  {u":@", "11.Angry"},         {u"(6)", "12.Devilish"},
    {u"8o|", "13.Baring teeth"}, {u"+o(", "14.Sick"},      {u"(i)", "15.Litght bulb"},
};

// Copies at most size - 1 characters, terminates, and zeroes the rest of the field.
void CopyField(char16_t* field, std::size_t size, const WCHAR* text)
{
    std::fill_n(field, size, u'\0');
    if (text == nullptr) return;
    const std::size_t length = std::min(WideLength(text), size - 1);
    std::copy_n(text, length, field);
}

void CopyNarrow(char* field, std::size_t size, const char* text)
{
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

bool WriteText(HKEY key, const char16_t* name, const char* value)
{
    const std::u16string wide = CodePageToWide(value);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
}

void TellSaveFailed() { PlayerNotices().Add(kSettingsNotSavedNotice); }

enum class ETextRead { Missing, Read, Unreadable };

// The value as text when it is there and fits the 256-unit buffer.
ETextRead ReadText(HKEY key, const char16_t* name, std::u16string* out)
{
    char16_t buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    if (result == ERROR_FILE_NOT_FOUND) return ETextRead::Missing;
    if (result != ERROR_SUCCESS) return ETextRead::Unreadable;
    const std::size_t units = std::min<std::size_t>(size / sizeof(char16_t), 255);
    buffer[units] = 0;
    out->assign(buffer, WideLength(buffer));
    return ETextRead::Read;
}

// Decimal text-to-long rules: leading blanks, an optional sign, digits; anything else reads as 0.
int ParseNumber(const std::u16string& text)
{
    const std::string narrow = WideToCodePage(text);
    const long value = std::strtol(narrow.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// The password in the stored sealed value, when there is one that opens; the caller wipes it.
std::optional<std::u16string> UnsealStoredPassword(HKEY key)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, kSavedPasswordValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return std::nullopt;
    std::vector<BYTE> sealed(size);
    if (RegQueryValueExW(key, kSavedPasswordValue, nullptr, &type, sealed.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    DATA_BLOB in;
    in.cbData = size;
    in.pbData = sealed.data();
    DATA_BLOB out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    std::u16string text(out.cbData / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), out.pbData, text.size() * sizeof(char16_t));
    std::memset(out.pbData, 0, out.cbData);
    LocalFree(out.pbData);
    return text;
}

// Whether the stored sealed value already holds this password. Sealing it again would give other
// bytes each time: a write for nothing, and a failed save where the registry cannot be changed.
bool SealedPasswordHolds(HKEY key, const WCHAR* password)
{
    std::optional<std::u16string> stored = UnsealStoredPassword(key);
    if (!stored) return false;
    const bool same = *stored == password;
    std::fill(stored->begin(), stored->end(), u'\0');
    return same;
}

bool SealPassword(HKEY key, WCHAR* password)
{
    DATA_BLOB in;
    in.cbData = static_cast<DWORD>(WideLength(password) * sizeof(char16_t));
    in.pbData = reinterpret_cast<BYTE*>(password);
    DATA_BLOB out;
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    const bool written =
        RegSetValueExW(key, kSavedPasswordValue, 0, REG_BINARY, out.pbData, out.cbData) == ERROR_SUCCESS;
    LocalFree(out.pbData);
    return written;
}

}  // namespace

CSettings::CSettings()
{
    m_net = NetClientParams{};
    CopyNarrow(m_net.hostName1, sizeof m_net.hostName1, kDefaultServerHost);
    CopyNarrow(m_net.address1, sizeof m_net.address1, kDefaultServerAddress);
    CopyNarrow(m_net.address2, sizeof m_net.address2, kDefaultSecondServerAddress);
    CopyNarrow(m_net.browseAddress, sizeof m_net.browseAddress, kDefaultBrowseAddress);
    m_net.port = kDefaultServerPort;
    m_net.reconnectLimit = kDefaultReconnectLimit;
    m_net.reconnectDelayMs = kDefaultReconnectDelayMs;

    for (std::size_t i = 0; i < kPhraseCount; ++i)
        CopyField(m_record.phrases[i], kPhraseUnits, kDefaultPhrases[i]);
    for (const SmileyDefault& smiley : kSmileys)
        m_smileys.AddTail(SmileyEntry{smiley.code, smiley.picture});
}

CSettings::~CSettings()
{
    m_smileys.RemoveAll();
    std::fill(std::begin(m_password), std::end(m_password), u'\0');
}

std::u16string CSettings::GetDisplayName() const
{
    if (!m_record.guest) return m_record.userName;
    // A guest plays under the name the server gave it; before its first login it is just a guest.
    const std::u16string identity = m_record.guestName;
    return identity.empty() ? std::u16string(u"Guest") : ShownGuestName(identity);
}

void CSettings::SetUserName(const WCHAR* name) { CopyField(m_record.userName, kNameFieldUnits, name); }

void CSettings::SetPassword(const WCHAR* password) { CopyField(m_password, kNameFieldUnits, password); }

void CSettings::SetGuestName(const WCHAR* name) { CopyField(m_record.guestName, kNameFieldUnits, name); }

const WCHAR* CSettings::GetMyText(int index) const
{
    if (index < 0 || index >= static_cast<int>(kPhraseCount)) return u"";
    return m_record.phrases[index];
}

void CSettings::SetMyText(int index, const WCHAR* text)
{
    if (index < 0 || index >= static_cast<int>(kPhraseCount)) return;
    CopyField(m_record.phrases[index], kPhraseUnits, text);
}

const SmileyEntry* CSettings::GetSmiley(int index) const
{
    if (index < 0) return nullptr;
    CSmileyList::Position position = m_smileys.GetHeadPosition();
    for (int i = 0; i < index && position != nullptr; ++i)
        position = m_smileys.GetNext(position);
    return position != nullptr ? &m_smileys.GetAt(position) : nullptr;
}

bool CSettings::Serialize(bool save)
{
    if (save) {
        // Nothing was stored where nothing can be written (a read-only device root), and nothing
        // changed since: there is nothing to save, and no failure to tell.
        if (m_stateWhereNoneStored && *m_stateWhereNoneStored == StoredState()) return true;
        const bool options = SaveOptions();
        if (!SaveNetwork() || !options) TellSaveFailed();
    } else {
        LoadOptions();
        LoadNetwork();
    }
    return true;
}

bool CSettings::SaveOptions()
{
    HKEY key = OpenOrCreateKey(kGameRegistryKey);
    if (key == nullptr) return false;
    const std::vector<std::uint8_t> bytes = StoredOptionsBytes();
    // A stored record that must stay as it is for the whole run is not written: saved only when
    // nothing of it changed.
    bool saved = m_optionsAsLoaded ? bytes == *m_optionsAsLoaded
                                   : RegSetValueExW(key, kOptionsValue, 0, REG_BINARY, bytes.data(),
                                                    static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;

    const bool sealed = m_record.rememberMe && m_password[0] != 0 &&
                        (SealedPasswordHolds(key, m_password) || SealPassword(key, m_password));
    // Without a sealed copy nothing of the password may stay behind (an older one included).
    if (!sealed) {
        const LONG deleted = RegDeleteValueW(key, kSavedPasswordValue);
        saved = saved && (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(key);
    return saved;
}

void CSettings::LoadOptions()
{
    bool missing = false;
    HKEY key = OpenOrCreateKey(kGameRegistryKey, &missing);
    // A key that is not there holds nothing to lose: the defaults are used.
    if (key == nullptr && missing) {
        m_stateWhereNoneStored = StoredState();
        return;
    }
    if (key == nullptr) {
        // Nothing could be read, so nothing may be written over it.
        m_optionsAsLoaded = StoredOptionsBytes();
        PlayerNotices().Add(kOptionsUnreadableNotice);
        return;
    }
    const auto read = [this](const std::vector<std::uint8_t>& bytes) { ReadOptionsRecord(bytes, m_record); };
    // The game always stores the whole record: a shorter one is not its own.
    const StoredRecordNotices notices{kOptionsKeptAsideNotice, kOptionsUnreadableNotice, kOptionsShortKeptAsideNotice};
    const bool mayWrite = LoadStoredRecord(key, kOptionsValue, kOptionsRecordSize, read, notices);

    // A record written before the protected form existed may hold the password in clear; it is
    // taken over (while remember-me is set) and leaves the record at the next save.
    WCHAR clear[kNameFieldUnits];
    std::copy(std::begin(m_record.password), std::end(m_record.password), clear);
    std::fill(std::begin(m_record.password), std::end(m_record.password), u'\0');
    std::fill(std::begin(m_password), std::end(m_password), u'\0');

    std::optional<std::u16string> unsealed = UnsealStoredPassword(key);
    if (unsealed) {
        CopyField(m_password, kNameFieldUnits, unsealed->c_str());
        std::fill(unsealed->begin(), unsealed->end(), u'\0');
    } else if (m_record.rememberMe && clear[0] != 0) {
        CopyField(m_password, kNameFieldUnits, clear);
    }
    std::fill(std::begin(clear), std::end(clear), u'\0');
    RegCloseKey(key);
    if (!mayWrite) m_optionsAsLoaded = StoredOptionsBytes();
}

CSettings::SStoredState CSettings::StoredState() const { return {StoredOptionsBytes(), NetworkTexts()}; }

std::vector<std::uint8_t> CSettings::StoredOptionsBytes() const
{
    OptionsRecord stored = m_record;
    std::fill(std::begin(stored.password), std::end(stored.password), u'\0');
    return WriteOptionsRecord(stored);
}

bool CSettings::SaveNetwork()
{
    HKEY key = OpenOrCreateKey(kNetRegistryKey);
    if (key == nullptr) return false;
    bool saved = true;
    for (const auto& [name, text] : NetworkTexts()) {
        // A stored text the game could not take as it is stays, unless the game changed the field.
        const auto kept = m_netNotTaken.find(name);
        if (kept != m_netNotTaken.end() && kept->second == text) continue;
        saved = WriteText(key, name.c_str(), text.c_str()) && saved;
    }
    RegCloseKey(key);
    return saved;
}

std::vector<std::pair<std::u16string, std::string>> CSettings::NetworkTexts() const
{
    char number[3][16];
    std::snprintf(number[0], sizeof number[0], "%d", m_net.port);
    std::snprintf(number[1], sizeof number[1], "%d", m_net.reconnectLimit);
    std::snprintf(number[2], sizeof number[2], "%d", m_net.reconnectDelayMs);
    return {{u"DNS", m_net.hostName1},          {u"IP", m_net.address1},
            {u"DefaultDNS", m_net.hostName2},   {u"DefaultIP", m_net.address2},
            {u"BrowseURL", m_net.browseAddress}, {u"Port", number[0]},
            {u"Reconnect count", number[1]},     {u"Reconnect delay", number[2]}};
}

void CSettings::LoadNetwork()
{
    HKEY key = OpenOrCreateKey(kNetRegistryKey);
    if (key == nullptr) return;
    struct TextValue {
        const char16_t* name;
        char* field;
        std::size_t size;
    };
    const TextValue texts[] = {
        {u"DNS", m_net.hostName1, sizeof m_net.hostName1},
        {u"IP", m_net.address1, sizeof m_net.address1},
        {u"DefaultDNS", m_net.hostName2, sizeof m_net.hostName2},
        {u"DefaultIP", m_net.address2, sizeof m_net.address2},
        {u"BrowseURL", m_net.browseAddress, sizeof m_net.browseAddress},
    };
    std::map<std::u16string, std::u16string> stored;  // What was read of each value (not found: absent).
    std::set<std::u16string> unreadable;
    std::u16string text;
    auto read = [&](const char16_t* name) {
        const ETextRead result = ReadText(key, name, &text);
        if (result == ETextRead::Read) stored[name] = text;
        if (result == ETextRead::Unreadable) unreadable.insert(name);
        return result == ETextRead::Read;
    };
    for (const TextValue& value : texts) {
        // A text longer than its field is cut to fit.
        if (read(value.name)) WideToCodePageField(text, value.field, value.size);
    }
    if (read(u"Port")) m_net.port = ParseNumber(text);
    if (read(u"Reconnect count")) m_net.reconnectLimit = ParseNumber(text);
    if (read(u"Reconnect delay")) m_net.reconnectDelayMs = ParseNumber(text);
    RegCloseKey(key);

    // Values the fields do not hold as stored (cut, no number, too long to read) are not written
    // over at the save with what the game made of them.
    for (const auto& [name, taken] : NetworkTexts()) {
        const auto found = stored.find(name);
        if (unreadable.count(name) != 0 || (found != stored.end() && found->second != CodePageToWide(taken)))
            m_netNotTaken[name] = taken;
    }
}
