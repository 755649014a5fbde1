/*
 * Rewrites and shortens names by plain text matching. The form ShownGuestName produces is the one
 * ShortPlayerName keeps whole, so a name has to be rewritten before it is cut.
 */
#include "game/text/player_name.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::u16string_view kGuestIdentity = u"GUEST_";
constexpr std::u16string_view kGuestShown = u"Guest";

bool IsGuestName(const std::u16string& name)
{
    // "Guest" alone does not count, nor does "Guest1a"; "Guest12" does.
    if (name.size() <= kGuestShown.size() || name.compare(0, kGuestShown.size(), kGuestShown) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kGuestShown.size()), name.end(),
                       [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

bool HoldsGuestIdentity(const std::u16string& name)
{
    return name.find(kGuestIdentity) != std::u16string::npos;
}

std::u16string ShownGuestName(std::u16string name)
{
    const std::size_t at = name.find(kGuestIdentity);
    if (at != std::u16string::npos) name.replace(at, kGuestIdentity.size(), kGuestShown);
    return name;
}

std::u16string ShortPlayerName(const std::u16string& name, std::size_t limit)
{
    // With a limit of 6, "Guest123" stays whole while "Alexander" becomes "Alexan".
    if (name.size() <= limit || IsGuestName(name)) return name;
    return name.substr(0, limit);
}
