// The keyless, position-dependent scrambling the game server expects on the login name and
// password: byte i becomes (byte + i + 1) mod 128, and back. It hides nothing from anyone who
// knows the rule; it is kept because the server reads credentials this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

void ScrambleLogin(char* text, std::size_t length);
void UnscrambleLogin(char* text, std::size_t length);
std::string ScrambledLogin(std::string text);
std::string UnscrambledLogin(std::string text);

// The characters a login can carry: printable 7-bit text, space to '~'. The scrambling keeps 7 bits
// of every byte, so any other byte (a UTF-8 or code-page letter) reaches the server as another
// character, and control characters are no text a player types or an accounts file holds. What a
// name and a password may hold is decided from this by CLoginTextRule.
constexpr bool IsLoginCharacter(char32_t character) { return character >= 0x20 && character <= 0x7E; }

enum class ELoginTextProblem {
    None,
    Character,  // A character the text may not hold (outside IsLoginCharacter, or a blank in a name).
    Frame,      // The scrambled form would cut the chunk or end the frame early.
};
// Why text cannot travel as a login name or password, or None. The scrambled form of some
// otherwise good texts holds a zero byte (which would cut the chunk) or "</p>" or a frame marker
// (which would end it early): the server would see another credential than the one typed.
ELoginTextProblem LoginTextProblem(std::string_view text);
bool IsSendableLogin(const std::string& text);
