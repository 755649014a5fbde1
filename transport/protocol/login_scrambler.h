// The keyless, position-dependent scrambling the game server expects on the login name and
// password: byte i becomes (byte + i + 1) mod 128, and back. It hides nothing from anyone who
// knows the rule; it is kept because the server reads credentials this way.
#pragma once

#include <cstddef>
#include <string>

void ScrambleLogin(char* text, std::size_t length);
void UnscrambleLogin(char* text, std::size_t length);
std::string ScrambledLogin(std::string text);
std::string UnscrambledLogin(std::string text);
// True when the scrambled form of text can travel in a frame: no byte becomes a zero (which would
// cut the chunk) and no run of bytes becomes "</p>" (which would end it early) or a frame marker.
bool IsSendableLogin(const std::string& text);
