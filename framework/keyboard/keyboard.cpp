/*
 * Draws the on-screen keyboard and turns stylus presses into character messages. The image map
 * child reports to OnKey, which keeps the colour under the stylus in m_pressedColor and redraws;
 * on release that colour is looked up in m_keys, and either the mode changes or KTM_CHAR is sent.
 * m_keys holds the characters of the current mode only, so a change of m_mode must be followed by
 * BuildKeyMap. Draw uses the same mode and colour to choose the pictures.
 */
#include "framework/keyboard/keyboard.h"

#include "framework/app/app_globals.h"
#include "framework/app/framework_messages.h"
#include "framework/canvas/canvas.h"
#include "framework/controls/image_map.h"
#include "framework/widgets/layer.h"

namespace {

// Means "no key pressed" in m_pressedColor and "no colour key" when drawing. No entry of the key
// table has this colour.
constexpr COLORREF kNone = 0xFFFFFFFF;

// One key: its colour in the key map picture and its two characters. The shift and caps lock keys
// have the same code in both columns, so they are recognised in every mode.
struct KtKey {
    COLORREF colour;
    WCHAR plain;
    WCHAR shifted;
};

// Every key of the key map picture, as COLORREF values widened from RGB565.
constexpr KtKey kKeys[] = {
    {0x0000F8, u'1', u'!'},  {0x0000E8, u'2', u'@'},  {0x0000D8, u'3', u'#'},  {0x0000C8, u'4', u'$'},
    {0x0000B8, u'5', u'%'},  {0x0000A8, u'6', u'^'},  {0x0000A0, u'7', u'&'},  {0x000090, u'8', u'*'},
    {0x000080, u'9', u'('},  {0x000070, u'0', u')'},  {0x000060, u'-', u'_'},  {0x000050, 8, 127},
    {0x00FCF8, u'`', u'~'},  {0x00F0F0, u'q', u'Q'},  {0x00E0E0, u'w', u'W'},  {0x00D0D0, u'e', u'E'},
    {0x00C0C0, u'r', u'R'},  {0x00ACA8, u't', u'T'},  {0x00A0A0, u'y', u'Y'},  {0x009090, u'u', u'U'},
    {0x007878, u'i', u'I'},  {0x006868, u'o', u'O'},  {0x005C58, u'p', u'P'},  {0x004440, u'[', u'{'},
    {0x003C38, u']', u'}'},  {0xF80000, 12, 12},      {0xF00000, u'a', u'A'},  {0xD00000, u's', u'S'},
    {0xC80000, u'd', u'D'},  {0xB80000, u'f', u'F'},  {0xA80000, u'g', u'G'},  {0x980000, u'h', u'H'},
    {0x800000, u'j', u'J'},  {0x700000, u'k', u'K'},  {0x600000, u'l', u'L'},  {0x480000, u';', u':'},
    {0x380000, u'\'', u'"'}, {0x00FC00, 11, 11},      {0x00F000, u'z', u'Z'},  {0x00E000, u'x', u'X'},
    {0x00D000, u'c', u'C'},  {0x00C000, u'v', u'V'},  {0x00B400, u'b', u'B'},  {0x00A400, u'n', u'N'},
    {0x009400, u'm', u'M'},  {0x008400, u',', u'<'},  {0x006C00, u'.', u'>'},  {0x005C00, u'/', u'?'},
    {0x004400, u'=', u'+'},  {0xF800F8, u'\\', u'|'}, {0xC800C8, u' ', u' '},  {0x900090, 31, 31},
    {0x600060, 30, 30},
};
static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == 53, "the key map paints 53 keys");

}  // namespace

CKtKeyboard::CKtKeyboard(int id, int x, int y, int width, int height, CSurface* normal, CSurface* normalPressed,
                         CSurface* caps, CSurface* capsPressed, CSurface* keyMap, COLORREF ignoreColour,
                         CKtObject* parent)
    : CKtContainer(id, RECT{x, y, x + width - 1, y + height - 1}, nullptr, parent),
      m_normal(normal),
      m_normalPressed(normalPressed),
      m_caps(caps),
      m_capsPressed(capsPressed),
      m_keyMap(keyMap)
{
    // Like the rectangle given to the container, this one ends on the last pixel: a width of 240
    // gives a right edge of 239.
    const RECT whole{0, 0, width - 1, height - 1};
    auto* map = new CKtImageMap(ID_KEY_MAP, &whole, keyMap, ignoreColour, this);
    // OnKey is static, so the keyboard passes itself along as the target that OnKey casts back.
    map->SetNotify(this, &CKtKeyboard::OnKey);
    AddChild(1, map);
    BuildKeyMap();
}

CKtKeyboard::~CKtKeyboard() { m_keys.clear(); }

void CKtKeyboard::BuildKeyMap()
{
    // Shift and caps lock cancel each other, so with both on the plain characters return. Caps
    // lock shifts every key, not just letters: the key for 1 gives an exclamation mark.
    const bool shifted = m_mode == MODE_SHIFT || m_mode == MODE_CAPS;
    m_keys.clear();
    for (const KtKey& key : kKeys)
        m_keys[key.colour] = shifted ? key.shifted : key.plain;
}

WCHAR CKtKeyboard::CharacterFor(COLORREF colour) const
{
    const auto found = m_keys.find(colour);
    return found != m_keys.end() ? found->second : 0;
}

LRESULT CKtKeyboard::OnKey(void* target, CKtApp* app, CKtControl* control, int code)
{
    auto* keyboard = static_cast<CKtKeyboard*>(target);
    if (keyboard == nullptr) return 0;
    if (code == KTN_CLICKED || code == KTN_MOVED) {
        // Read again on each move, so a stylus that slides to another key before lifting types
        // that last key.
        if (const auto* map = dynamic_cast<const CKtImageMap*>(control)) keyboard->m_pressedColor = map->GetColor();
        keyboard->Redraw();
        return 1;
    }
    if (code == KTN_RELEASED) {
        keyboard->Release(app);
        return 1;
    }
    return 0;
}

void CKtKeyboard::Release(CKtApp*)
{
    // Nothing is sent when the press was dropped in between, as happens when the focus is lost.
    if (m_pressedColor != kNone) {
        const WCHAR character = CharacterFor(m_pressedColor);
        if (character == kShiftKey) {
            // Toggling lets a second press undo the first. From caps lock (2), shift gives 3, so
            // the q key sends "q"; then the shift bit is cleared, the mode is 2 again and the next
            // q sends "Q".
            m_mode ^= MODE_SHIFT;
            BuildKeyMap();
        } else if (character == kCapsLockKey) {
            m_mode ^= MODE_CAPS;
            BuildKeyMap();
        } else {
            SendAppMessage(KTM_CHAR, character, 1);
            if (m_mode & MODE_SHIFT) {  // Shift lasts one character; caps lock stays.
                m_mode &= ~MODE_SHIFT;
                BuildKeyMap();
            }
        }
    }
    // Cleared before the redraw, so that the released key is no longer drawn as pressed.
    m_pressedColor = kNone;
    Redraw();
}

void CKtKeyboard::Redraw()
{
    if (CKtCanvas* canvas = GetAppCanvas()) Draw(canvas);
}

int CKtKeyboard::Draw(CKtCanvas* canvas)
{
    // Redraw comes straight here after key and focus events, so a hidden keyboard or layer has to
    // be caught here.
    if (canvas == nullptr || !IsVisible() || (GetLayer() != nullptr && !GetLayer()->IsVisible())) return 0;
    const int width = GetWidth();
    const int height = GetHeight();
    if (width <= 0 || height <= 0) return 0;
    // This must stay the same test as in BuildKeyMap, or the key tops would show other characters
    // than the keys send.
    const bool capsBase = m_mode == MODE_SHIFT || m_mode == MODE_CAPS;
    // The layers are put together off screen and copied once, so the colour key and alpha apply to
    // the finished picture rather than to each layer.
    CKtCanvas composed(width, height);
    composed.FillRect(0, 0, width - 1, height - 1, 0, 0, 100);  // Defined pixels where a picture is missing.
    if (CSurface* base = capsBase ? m_caps : m_normal)
        composed.DrawBitmap(0, 0, width, height, base, 0, 0, kNone, 100, 1);
    // The key map serves as the mask: only the area painted in the key's colour is taken, which
    // keeps shift and caps lock looking pressed while their mode is on.
    if (m_mode & MODE_SHIFT) composed.DrawMasked(0, 0, width, height, m_capsPressed, 0, 0, m_keyMap, kShiftColour);
    if (m_mode & MODE_CAPS) composed.DrawMasked(0, 0, width, height, m_normalPressed, 0, 0, m_keyMap, kCapsLockColour);
    if (m_pressedColor != kNone)
        composed.DrawMasked(0, 0, width, height, capsBase ? m_capsPressed : m_normalPressed, 0, 0, m_keyMap,
                            m_pressedColor);
    POINT origin;
    GetScreenPos(&origin);
    canvas->BeginPaint(nullptr, nullptr);
    canvas->DrawBitmap(origin.x, origin.y, width, height, composed.GetSurface(), 0, 0, m_colorKey, m_alpha, 1);
    canvas->EndPaint(nullptr);
    return 1;
}

LRESULT CKtKeyboard::OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled)
{
    if (message == KTM_SETFOCUS) {
        Redraw();
        return 0;
    }
    if (message == KTM_KILLFOCUS) {
        // Forgets the key being pressed, so a release that arrives later types nothing.
        m_pressedColor = kNone;
        Redraw();
        return 0;
    }
    return CKtContainer::OnMessage(app, message, wParam, lParam, handled);
}
