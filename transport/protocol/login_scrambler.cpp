/*
 * Shifts the bytes of a credential by their position and back, in place or on a copy, and tests
 * whether a credential would survive inside a frame.
 */
#include "transport/protocol/login_scrambler.h"

void ScrambleLogin(char* text, std::size_t length)
{
    // 'a' (97) at index 0 becomes 98, while at index 30 the sum 128 wraps to a zero byte.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((static_cast<unsigned char>(text[i]) + i + 1) & 0x7F);
}

void UnscrambleLogin(char* text, std::size_t length)
{
    // The unsigned difference may wrap below zero, yet its low 7 bits stay right: byte 0 at index
    // 30 gives 97 again.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>((static_cast<unsigned char>(text[i]) - i - 1) & 0x7F);
}

std::string ScrambledLogin(std::string text)
{
    ScrambleLogin(text.data(), text.size());
    return text;
}

std::string UnscrambledLogin(std::string text)
{
    UnscrambleLogin(text.data(), text.size());
    return text;
}

ELoginTextProblem LoginTextProblem(std::string_view text)
{
    for (const char character : text)
        if (!IsLoginCharacter(static_cast<unsigned char>(character))) return ELoginTextProblem::Character;
    // A "<" alone is harmless: only these markers end a chunk or a frame early.
    const std::string scrambled = ScrambledLogin(std::string(text));
    const bool cut = scrambled.find('\0') != std::string::npos || scrambled.find("</p>") != std::string::npos ||
                     scrambled.find("<g44>") != std::string::npos || scrambled.find("</g44>") != std::string::npos;
    return cut ? ELoginTextProblem::Frame : ELoginTextProblem::None;
}

bool IsSendableLogin(const std::string& text)
{
    return LoginTextProblem(text) == ELoginTextProblem::None;
}
