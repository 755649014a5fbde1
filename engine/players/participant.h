// Someone at the table: a name and a chat colour.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

class CParticipant {
public:
    CParticipant() = default;
    virtual ~CParticipant() = default;

    // Index 0 to 5 picks the chat colour; any other index keeps the colour black.
    void SetColourIndex(std::int32_t index);
    std::int32_t ColourIndex() const { return m_colourIndex; }
    COLORREF ChatColour() const { return m_chatColour; }
    const char16_t* GetNameText() const { return m_name.c_str(); }

private:
    std::u16string m_name;  // Never filled: the shown name is the player's display name.
    COLORREF m_chatColour = 0;
    std::int32_t m_colourIndex = -1;
};
