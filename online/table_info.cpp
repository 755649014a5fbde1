/*
 * Parses the server's comma-separated table texts into numbers, settings and seat names. The
 * constructor splits each text with SplitString, reads numbers with LeadingNumber and fills the
 * two seats through SetSeatName; malformed seat entries are passed over without an error.
 */
#include "online/table_info.h"

#include "game/text/code_page.h"
#include "game/text/player_name.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaxNameCharacters = 79;

}  // namespace

int SplitString(const std::string& text, const char* delimiters, std::vector<std::string>& list)
{
    if (text.empty()) return static_cast<int>(list.size());
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of(delimiters, start);
        // The rest after the last delimiter is always a piece, even when empty: "a,,b" gives "a",
        // "" and "b", and "a," gives "a" and "".
        if (end == std::string::npos) {
            list.push_back(text.substr(start));
            return static_cast<int>(list.size());
        }
        list.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::int32_t LeadingNumber(const std::string& text)
{
    // Bounded like atoi's useful range, without its undefined overflow.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::u16string PlayerName(const std::string& name)
{
    std::u16string wide = ShownGuestName(CodePageToWide(name));
    // The limit counts UTF-16 units and is applied after the guest wording, which may change the
    // length.
    if (wide.size() > kMaxNameCharacters) wide.resize(kMaxNameCharacters);
    return wide;
}

TableInfo::TableInfo(const std::string& tableText, const std::string& settingsText, const std::string& seatsText)
{
    m_sText = tableText;
    m_nSeatCount = 2;
    std::vector<std::string> fields;
    SplitString(tableText, ",", fields);
    m_nNumber = fields.size() >= 2 ? LeadingNumber(fields[1]) : 0;
    SplitString(settingsText, ",", m_Settings);
    // Both seats must exist before names are set, as SetSeatName refuses an index beyond the list.
    m_Seats.resize(2);
    std::vector<std::string> seats;
    SplitString(seatsText, ",", seats);
    // Steps through whole pairs only: in "1,Ann,2" the lone 2 is ignored. Seats 1 and 2 become
    // indexes 0 and 1, and a repeated seat number keeps the last name.
    for (std::size_t i = 0; i + 1 < seats.size(); i += 2) {
        const std::int32_t seat = LeadingNumber(seats[i]);
        if (seat == 1 || seat == 2) SetSeatName(seat - 1, PlayerName(seats[i + 1]));
    }
}

int TableInfo::SetSeatName(int seatIndex, const std::u16string& name)
{
    if (seatIndex < 0 || seatIndex >= static_cast<int>(m_Seats.size())) return 0;
    m_Seats[static_cast<std::size_t>(seatIndex)].m_sName = name;
    m_Seats[static_cast<std::size_t>(seatIndex)].m_bEmpty = 0;
    return 1;
}
