// The settings' stored record, the sealed password and the network values, on a fresh device.
#include "game/settings/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Checks how CSettings keeps its values across a save and a load, by driving Serialize(true) to
// save and Serialize(false) to load. Most tests set fields or plant raw registry values, run
// Serialize, then look either at the stored bytes or at a second CSettings, which shares nothing
// with the first but the registry. Options are one binary record under the game key, the network
// values are separate texts under kNetRegistryKey, and a remembered password has a sealed value of
// its own. The helpers read and write those stored forms without going through CSettings, so a
// mistake made alike in its saving and its loading still shows.
std::u16string Repeat(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

// Answers "<no key>" or "<missing>" when there is nothing to read, so that a test can tell an
// absent value from one stored as an empty text.
std::u16string ReadNetText(const char16_t* name)
{
    HKEY key = nullptr;
    std::u16string text;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNetRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    char16_t buffer[300] = {};
    // Two bytes are held back from the zeroed buffer, so the text ends in a zero even if the
    // stored value has none. At most 299 units fit; a longer value fails the query and comes back
    // as "<missing>".
    DWORD size = sizeof buffer - 2;
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS)
        text = buffer;
    else
        text = u"<missing>";
    RegCloseKey(key);
    return text;
}

// Creates the key if it is not there yet, so a test can plant values before any CSettings has run.
void WriteNetText(const char16_t* name, const std::u16string& text)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kNetRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The size is in bytes and counts the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

// Decodes a fixed-width text field of the record, ending at the first zero unit or after the given
// number of units. Indexing is unchecked, so the record must reach offset + 2 * units; callers
// assert its size first where a wrong size is possible.
std::u16string FieldText(const std::vector<std::uint8_t>& record, std::size_t offset, std::size_t units)
{
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        // Units are stored low byte first: the bytes 0x41 0x00 give 0x0041, 'A'.
        const char16_t unit = static_cast<char16_t>(record[offset + 2 * i] | (record[offset + 2 * i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// GoogleTest builds a new fixture for each test, so the device root, and the registry in it,
// starts without what another test saved.
class SettingsTest : public ::testing::Test {
protected:
    CHeadlessHarness m_harness;
    CDeviceRootEnv m_root;
};

TEST_F(SettingsTest, AFirstStartCreatesTheKeysKeepsTheDefaultsAndTheFirstSaveWritesEverything)
{
    CSettings settings;
    settings.Serialize(false);
    HKEY key = nullptr;
    // Nothing has been saved yet, so the key can only come from the load.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNetRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(settings.GetSound(), 1);
    EXPECT_EQ(settings.GetChatOn(), 1);
    EXPECT_EQ(settings.GetAdvanced(), 0);
    EXPECT_EQ(std::u16string(settings.GetMyText(0)), u"Hello");
    EXPECT_EQ(std::u16string(settings.GetMyText(19)), u"OK, I'm back");
    EXPECT_EQ(settings.GetNetClientParams()->port, 800);

    settings.Serialize(true);
    const std::vector<std::uint8_t> record = ReadGameValue(kOptionsValue);
    ASSERT_EQ(record.size(), kOptionsRecordSize);
    EXPECT_EQ(record[0], 1);
    // A phrase field is 60 units, or 120 bytes, so phrase 2 starts 240 bytes into the phrases.
    EXPECT_EQ(FieldText(record, kOptionsPhrasesOffset + 120 * 2, 60), u"We will do better next time");
    EXPECT_EQ(ReadNetText(u"Port"), u"800");
    EXPECT_EQ(ReadNetText(u"Reconnect count"), u"10");
    EXPECT_EQ(ReadNetText(u"Reconnect delay"), u"5000");
    EXPECT_EQ(ReadNetText(u"IP"), u"127.0.0.1");
    // An empty text, not "<missing>": the first save writes the value even when there is nothing
    // in it.
    EXPECT_EQ(ReadNetText(u"DefaultDNS"), u"");
}

// The values are mostly the opposite of the defaults, so a field that is not saved or not loaded
// shows up as its default. The first object is gone before the second loads, which leaves the
// registry as the only way across.
TEST_F(SettingsTest, EveryFieldSurvivesASaveAndALoadAtItsPlaceInTheRecord)
{
    {
        CSettings settings;
        settings.SetSound(0);
        settings.SetShowTimer(0);
        settings.SetUserName(u"Marta");
        settings.SetGuestName(u"GUEST_4711");
        settings.SetGuest(1);
        settings.SetAimHint(0);
        settings.SetAdvanced(1);
        settings.SetNineBall(1);
        settings.SetChatOn(0);
        settings.SetSharePicture(0);
        // A negative index, to show that the sign survives the four stored bytes.
        settings.SetAvatarIndex(-2);
        settings.SetMyText(3, u"Rematch?");
        settings.SetPassword(u"not stored here");
        // The host name is held in single bytes, and 0xE9 lies outside ASCII. It has to become the
        // unit U+00E9 in the registry and the same single byte again after the load.
        std::strcpy(settings.GetNetClientParams()->hostName2, "caf\xe9.example");
        settings.GetNetClientParams()->reconnectLimit = 3;
        settings.Serialize(true);
    }
    const std::vector<std::uint8_t> record = ReadGameValue(kOptionsValue);
    ASSERT_EQ(record.size(), kOptionsRecordSize);
    EXPECT_EQ(FieldText(record, kOptionsUserNameOffset, 80), u"Marta");
    EXPECT_EQ(FieldText(record, kOptionsGuestNameOffset, 80), u"GUEST_4711");
    EXPECT_EQ(record[kOptionsGuestOffset], 1);
    EXPECT_EQ(record[486], 1);  // Advanced.
    EXPECT_EQ(record[487], 1);  // 9-ball.
    // -2 as a 32-bit two's complement number is 0xFFFFFFFE, stored low byte first as FE FF FF FF.
    EXPECT_EQ((std::vector<std::uint8_t>(record.begin() + kOptionsAvatarOffset, record.begin() + kOptionsAvatarOffset + 4)),
              (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(FieldText(record, kOptionsPhrasesOffset + 3 * 120, 60), u"Rematch?");
    EXPECT_EQ(ReadNetText(u"DefaultDNS"), u"caf\u00e9.example");

    CSettings loaded;
    loaded.Serialize(false);
    EXPECT_EQ(loaded.GetSound(), 0);
    EXPECT_EQ(loaded.GetShowTimer(), 0);
    EXPECT_EQ(std::u16string(loaded.GetUserName()), u"Marta");
    EXPECT_EQ(loaded.GetDisplayName(), u"Guest4711");  // The guest flag is set: the guest's name.
    EXPECT_EQ(loaded.GetAimHint(), 0);
    EXPECT_EQ(loaded.GetAdvanced(), 1);
    EXPECT_EQ(loaded.GetNineBall(), 1);
    EXPECT_EQ(loaded.GetChatOn(), 0);
    EXPECT_EQ(loaded.GetSharePicture(), 0);
    EXPECT_EQ(loaded.GetAvatarIndex(), -2);
    EXPECT_EQ(std::u16string(loaded.GetMyText(3)), u"Rematch?");
    EXPECT_EQ(std::u16string(loaded.GetPassword()), u"");  // Remember-me was not set.
    EXPECT_EQ(std::string(loaded.GetNetClientParams()->hostName2), "caf\xe9.example");
    EXPECT_EQ(loaded.GetNetClientParams()->reconnectLimit, 3);
}

TEST_F(SettingsTest, ThePasswordIsStoredOnlySealedAndOnlyWhileRememberMeIsSet)
{
    {
        CSettings settings;
        settings.SetUserName(u"Marta");
        settings.SetPassword(u"s3cret-pass");
        settings.SetRememberMe(1);
        settings.Serialize(true);
    }
    const std::vector<std::uint8_t> record = ReadGameValue(kOptionsValue);
    // The password field is 80 units, so all 160 bytes must be zero: the record keeps no trace of
    // the text, not even behind a terminator.
    EXPECT_TRUE(std::all_of(record.begin() + kOptionsPasswordOffset, record.begin() + kOptionsPasswordOffset + 160,
                            [](std::uint8_t b) { return b == 0; }));
    bool sealedExists = false;
    const std::vector<std::uint8_t> sealed = ReadGameValue(kSavedPasswordValue, &sealedExists);
    ASSERT_TRUE(sealedExists);
    const std::u16string clear = u"s3cret-pass";
    const auto* clearBytes = reinterpret_cast<const std::uint8_t*>(clear.data());
    // Searches for the 22 bytes of the password's UTF-16 form; getting the end back means they
    // occur nowhere in the sealed value.
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), clearBytes, clearBytes + clear.size() * 2), sealed.end());

    {
        CSettings settings;
        settings.Serialize(false);
        EXPECT_EQ(std::u16string(settings.GetPassword()), u"s3cret-pass");
        // The password is still loaded here. Clearing the flag and saving must remove the sealed
        // value, not merely stop updating it.
        settings.SetRememberMe(0);
        settings.Serialize(true);
    }
    // Called only for the flag, which is still true from the earlier read and has to be
    // overwritten with false.
    ReadGameValue(kSavedPasswordValue, &sealedExists);
    EXPECT_FALSE(sealedExists);
    CSettings forgotten;
    forgotten.Serialize(false);
    EXPECT_EQ(std::u16string(forgotten.GetPassword()), u"");
}

TEST_F(SettingsTest, AClearPasswordOfAnOlderRecordIsTakenOverAndLeavesTheRecordAtTheNextSave)
{
    OptionsRecord old;
    old.rememberMe = 1;
    // Copies five units and no terminator, so the test relies on the password field of a new
    // record being zeroed.
    std::copy_n(u"older", 5, old.password);
    WriteGameValue(kOptionsValue, WriteOptionsRecord(old));

    CSettings settings;
    settings.Serialize(false);
    EXPECT_EQ(std::u16string(settings.GetPassword()), u"older");
    settings.Serialize(true);
    const std::vector<std::uint8_t> record = ReadGameValue(kOptionsValue);
    // The save that seals the password also has to blank the clear one in the record.
    EXPECT_EQ(FieldText(record, kOptionsPasswordOffset, 80), u"");
    CSettings again;
    again.Serialize(false);
    EXPECT_EQ(std::u16string(again.GetPassword()), u"older");  // Now from the sealed copy.
}

TEST_F(SettingsTest, AShortOrDamagedRecordKeepsTheDefaultsAndEveryTextTerminated)
{
    // Three bytes: sound and timer bar off, and half a unit of the user name.
    WriteGameValue(kOptionsValue, {0, 0, 'A'});
    CSettings shortRecord;
    shortRecord.Serialize(false);
    EXPECT_EQ(shortRecord.GetSound(), 0);
    EXPECT_EQ(shortRecord.GetShowTimer(), 0);
    // Only the low byte of the first unit is stored; the missing high byte counts as zero, which
    // gives 0x0041. Fields beyond the third byte keep their defaults, as the next checks show.
    EXPECT_EQ(std::u16string(shortRecord.GetUserName()), u"A");
    EXPECT_EQ(shortRecord.GetAimHint(), 1);
    EXPECT_EQ(std::u16string(shortRecord.GetMyText(0)), u"Hello");

    // Every byte 'A': no text field holds a terminating zero.
    WriteGameValue(kOptionsValue, std::vector<std::uint8_t>(kOptionsRecordSize, 'A'));
    CSettings damaged;
    damaged.Serialize(false);
    // The field has 80 units and the last is forced to zero, leaving 79. A phrase of 60 units is
    // cut to 59 in the same way.
    EXPECT_EQ(std::u16string(damaged.GetUserName()).size(), 79u);
    EXPECT_EQ(std::u16string(damaged.GetGuestName()).size(), 79u);
    EXPECT_EQ(std::u16string(damaged.GetMyText(19)).size(), 59u);
    // Remember-me reads as set, so the record's clear password is taken over, terminated like the rest.
    EXPECT_EQ(std::u16string(damaged.GetPassword()).size(), 79u);
}

TEST_F(SettingsTest, TheDisplayNameIsTheUsersOrTheNameTheServerGaveTheGuest)
{
    struct Case {
        const char* name;
        int guest;
        const char16_t* guestName;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"a registered player", 0, u"GUEST_3", u"Marta"},
        {"a guest, as the server shows it to the others", 1, u"GUEST_3", u"Guest3"},
        {"a guest before any login", 1, u"", u"Guest"},
        {"a guest of a server without the identity prefix", 1, u"visitor9", u"visitor9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings;
        // Set in every case, so a guest's row also shows that the user name is not picked up by
        // mistake.
        settings.SetUserName(u"Marta");
        settings.SetGuestName(c.guestName);
        settings.SetGuest(c.guest);
        EXPECT_EQ(settings.GetDisplayName(), c.expected);
    }
}

TEST_F(SettingsTest, TextSettersKeepToTheirFields)
{
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    // The lengths lie at the limit, one past it and far past it: 80 units do not fit because the
    // field also needs its terminator.
    for (const Case& c : {Case{79, 79}, Case{80, 79}, Case{300, 79}}) {
        SCOPED_TRACE(c.length);
        CSettings settings;
        // Set before the user name, so an overrun that reached this field would damage it.
        settings.SetGuestName(u"guest");
        settings.SetUserName(Repeat(u'u', c.length).c_str());
        EXPECT_EQ(std::u16string(settings.GetUserName()), Repeat(u'u', c.kept));
        EXPECT_EQ(std::u16string(settings.GetGuestName()), u"guest");
    }
    for (const Case& c : {Case{59, 59}, Case{60, 59}, Case{200, 59}}) {
        SCOPED_TRACE(c.length);
        CSettings settings;
        settings.SetMyText(4, Repeat(u'p', c.length).c_str());
        EXPECT_EQ(std::u16string(settings.GetMyText(4)), Repeat(u'p', c.kept));
        // Phrase 5 must still be its default after the long text went into phrase 4.
        EXPECT_EQ(std::u16string(settings.GetMyText(5)), u"Good game");
    }
    CSettings settings;
    // Phrases run from 0 to 19. A set outside that range is ignored, and reading index 20 gives an
    // empty text, not null.
    settings.SetMyText(20, u"outside");
    settings.SetMyText(-1, u"outside");
    EXPECT_EQ(std::u16string(settings.GetMyText(20)), u"");
}

TEST_F(SettingsTest, NetworkValuesThatAreNoNumberOrTooLongForTheirField)
{
    WriteNetText(u"Port", u"abc");
    WriteNetText(u"Reconnect delay", u"  250ms");
    WriteNetText(u"IP", u"192.168.100.100.100");
    WriteNetText(u"DNS", Repeat(u'h', 255));
    CSettings settings;
    settings.Serialize(false);
    EXPECT_EQ(settings.GetNetClientParams()->port, 0);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 250ms" gives 250; "abc" has no digits and gives 0.
    EXPECT_EQ(settings.GetNetClientParams()->reconnectDelayMs, 250);
    EXPECT_EQ(std::string(settings.GetNetClientParams()->address1), "192.168.100.100");  // Cut to 15.
    EXPECT_EQ(std::string(settings.GetNetClientParams()->hostName1), std::string(255, 'h'));

    // What the fields could not hold as stored is not written over at the save; the rest is.
    WriteNetText(u"BrowseURL", Repeat(u'u', 300));  // Past the 256-unit read.
    CSettings again;
    again.Serialize(false);
    EXPECT_NE(std::string(again.GetNetClientParams()->browseAddress), std::string(255, 'u'));
    again.GetNetClientParams()->reconnectLimit = 7;  // Changed by the game: written.
    again.Serialize(true);
    // Saving the parsed fields would have turned this into "0", the delay into "250" and the
    // address into its first 15 characters.
    EXPECT_EQ(ReadNetText(u"Port"), u"abc");
    EXPECT_EQ(ReadNetText(u"Reconnect delay"), u"  250ms");
    EXPECT_EQ(ReadNetText(u"IP"), u"192.168.100.100.100");
    EXPECT_EQ(ReadNetText(u"DNS"), Repeat(u'h', 255));
    EXPECT_EQ(ReadNetText(u"Reconnect count"), u"7");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNetRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // Asks for the size alone, with no data buffer, because 300 units and a terminator are more
    // than ReadNetText can take in.
    EXPECT_EQ(RegQueryValueExW(key, u"BrowseURL", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 301u * 2);
    RegCloseKey(key);
}

// The codes travel in chat text between devices, so they are the wire's own: each one, in the
// order the smiley picker shows them.
TEST_F(SettingsTest, TheSmileyTableHoldsTheChatCodesOfTheFifteenSmileysInOrder)
{
    const std::u16string kCodes[] = {u":)", u":o", u"(y)", u"(n)", u"(f)", u":d", u":p", u":(",
                                     u":|", u":$", u":@", u"(6)", u"8o|", u"+o(", u"(i)"};
    CSettings settings;
    ASSERT_EQ(settings.GetSmileyCount(), 15);
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(settings.GetSmiley(i), nullptr);
        EXPECT_EQ(settings.GetSmiley(i)->code, kCodes[i]);
    }
    EXPECT_EQ(settings.GetSmiley(15), nullptr);
    EXPECT_EQ(settings.GetSmiley(-1), nullptr);

    CSmileyList::Position position = settings.Smileys().GetHeadPosition();
    int walked = 0;
    CSmileyList::Position last = nullptr;
    while (position != nullptr) {
        // Remembered before stepping on, so that after the loop it holds the tail and not the null
        // that ended the walk.
        last = position;
        position = settings.Smileys().GetNext(position);
        ++walked;
    }
    EXPECT_EQ(walked, 15);
    EXPECT_EQ(settings.Smileys().GetAt(last).code, u"(i)");
    EXPECT_EQ(settings.Smileys().GetNext(settings.Smileys().GetTailPosition()), nullptr);
}

}  // namespace
