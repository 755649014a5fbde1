// One table of the server's table list, parsed from its three text chunks: the table text (field 1
// the table number; the whole text is echoed by a join), the settings (game type, turn timer,
// further fields kept) and the seats (pairs of seat number and name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PlayerEntry {
    std::u16string m_sName;  // At most 79 characters.
    std::uint8_t m_bEmpty = 1;
};

// Appends the pieces of text between any of the delimiter characters (empty pieces included) and
// answers the list's size; an empty text adds nothing.
int SplitString(const std::string& text, const char* delimiters, std::vector<std::string>& list);

// The decimal value at the start of a text, as the protocol's readers take it (0 without digits).
std::int32_t LeadingNumber(const std::string& text);

// A name from the server in UTF-16, at most 79 characters; a guest's identity reads "Guest" and its number.
std::u16string PlayerName(const std::string& name);

class TableInfo {
public:
    TableInfo(const std::string& tableText, const std::string& settingsText, const std::string& seatsText);

    int SetSeatName(int seatIndex, const std::u16string& name);

    std::string m_sText;
    std::int32_t m_nNumber = 0;
    std::int32_t m_nSeatCount = 2;
    std::vector<std::string> m_Settings;
    std::vector<PlayerEntry> m_Seats;
};
