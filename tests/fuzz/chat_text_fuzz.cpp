// Feeds arbitrary UTF-16 text (chat lines come from other players) to the smiley parsing of the
// chat list and the rich edit box: the parse must end, read back exactly the text it was given,
// never write past a line buffer, and typing the text character by character into the rich edit
// box must give the same text.
#include "framework/app/framework_messages.h"
#include "framework/edit/rich_edit.h"
#include "framework/lists/chat_list.h"
#include "framework/skins/skin_data.h"
#include "tests/framework/support/skin_container_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Codes that overlap each other (":)" inside ":))", ":-" before ":-("), and one without picture.
const char16_t* const kCodes[] = {u":)", u":))", u":-(", u";)", u":-", u"xx"};
const char* const kItems[] = {"smile", "grin", "sad", "wink", "nose", "missing"};

CKtSkinData& Smileys()
{
    static CKtSkinData* skin = [] {
        CSkinContainerWriter writer;
        for (int i = 0; i < 5; ++i)
            writer.AddItem(kItems[i], writer.AddSolidImage(6, 6, static_cast<std::uint16_t>(0x1111 * (i + 1))));
        auto* loaded = new CKtSkinData;
        if (!loaded->LoadFromMemory(writer.Build())) std::abort();
        return loaded;
    }();
    return *skin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size && text.size() < 80; i += 2) {
        const char16_t character = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (character != 0) text.push_back(character);
    }

    CKtChatList list(1, 0, 0, 200, 100, CKtGridList::SELECT_SINGLE, 14, &Smileys(), nullptr);
    for (std::size_t i = 0; i < std::size(kCodes); ++i)
        list.AddSmiley(kCodes[i], kItems[i]);
    list.AddLine(text.c_str(), 0x000000, 7);
    const std::u16string key = list.GetFirstKey();
    std::vector<WCHAR> buffer(text.size() + 2, u'#');
    const int written = list.GetLineText(key.c_str(), buffer.data(), static_cast<int>(buffer.size()) - 1);
    if (written != static_cast<int>(text.size()) || std::u16string(buffer.data()) != text) std::abort();
    if (buffer.back() != u'#') std::abort();
    if (list.GetLineText(key.c_str(), buffer.data(), 3) > 2) std::abort();

    CKtRichEdit edit(2, 0, 0, 150, 20, &Smileys(), 0, nullptr);
    for (std::size_t i = 0; i < std::size(kCodes); ++i)
        edit.AddSmiley(kCodes[i], kItems[i]);
    edit.SetText(text.c_str());
    if (edit.GetText() != text) std::abort();
    edit.SetText(u"");
    for (char16_t character : text) {
        if (character == 8 || character == 13 || character == 27 || character == 30 || character == 31 ||
            character == 127)
            continue;
        int handled = 0;
        edit.OnMessage(nullptr, KTM_CHAR, character, 1, &handled);
        if (edit.GetCaret() < 0 || edit.GetCaret() > edit.Content().GetCount()) std::abort();
    }
    std::u16string typed;
    for (char16_t character : text)
        if (character != 8 && character != 13 && character != 27 && character != 30 && character != 31 &&
            character != 127)
            typed.push_back(character);
    if (edit.GetText() != typed) std::abort();
    return 0;
}
