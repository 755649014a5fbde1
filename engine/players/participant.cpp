/*
 * Turns a participant's colour index into one of six fixed chat colours.
 */
#include "engine/players/participant.h"

#include <array>

namespace {

constexpr std::array<COLORREF, 6> kChatColours{
    RGB(128, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128), RGB(0, 128, 128), RGB(128, 128, 0), RGB(128, 0, 128),
};

}  // namespace

void CParticipant::SetColourIndex(std::int32_t index)
{
    m_colourIndex = index;
    // Index 9 after 2 is stored, yet the colour stays RGB(0, 0, 128).
    if (index >= 0 && index < static_cast<std::int32_t>(kChatColours.size())) {
        m_chatColour = kChatColours[static_cast<std::size_t>(index)];
    }
}
