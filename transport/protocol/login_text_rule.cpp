/*
 * Keeps one shared rule for user names and one for passwords, each built on first use, and tests
 * texts against them: characters first, then the scrambled form.
 */
#include "transport/protocol/login_text_rule.h"

const CLoginTextRule& CLoginTextRule::UserName()
{
    static const CLoginTextRule rule("A user name", false);
    return rule;
}

const CLoginTextRule& CLoginTextRule::Password()
{
    static const CLoginTextRule rule("A password", true);
    return rule;
}

CLoginTextRule::CLoginTextRule(std::string_view what, bool blanks)
    : m_blanks(blanks),
      m_told(std::string(what) + " may use only letters A-Z without accents, digits" +
             (blanks ? ", spaces and English punctuation." : " and English punctuation, and no spaces.")),
      m_characters(blanks ? "printable 7-bit text (space to ~)" : "printable 7-bit text without spaces (! to ~)")
{
}

bool CLoginTextRule::MayHold(char32_t character) const
{
    return IsLoginCharacter(character) && (m_blanks || character != U' ');
}

ELoginTextProblem CLoginTextRule::Problem(std::string_view text) const
{
    // A blank has to be caught here, as LoginTextProblem accepts it in a name too. The cast turns
    // a byte above 0x7F into 128 to 255, which MayHold turns down.
    for (const char character : text)
        if (!MayHold(static_cast<unsigned char>(character))) return ELoginTextProblem::Character;
    return LoginTextProblem(text);
}
