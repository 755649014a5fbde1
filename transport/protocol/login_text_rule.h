// What a login's user name and password may hold, for every side that checks one: the login screen
// before it sends anything (and what it then tells the player), and the server's accounts file and
// password hashing. Both hold printable 7-bit text only, as the scrambling keeps 7 bits of each
// character; a name holds no blank either, as a blank ends the name in an accounts file, so no
// account has one and a login with one could only be turned down.
#pragma once

#include "transport/protocol/login_scrambler.h"

#include <string>
#include <string_view>

class CLoginTextRule {
public:
    static const CLoginTextRule& UserName();
    static const CLoginTextRule& Password();

    bool MayHold(char32_t character) const;
    // Why the text cannot be used, or None: a character it may not hold, or a scrambled form that
    // would end the login frame early.
    ELoginTextProblem Problem(std::string_view text) const;
    // The characters it may hold, as the player is told them: one sentence.
    const std::string& Told() const { return m_told; }
    // The same, as the server names them in its messages.
    const std::string& Characters() const { return m_characters; }

private:
    CLoginTextRule(std::string_view what, bool blanks);

    bool m_blanks;
    std::string m_told;
    std::string m_characters;
};
