// CKtKeyboard: the stylus keyboard drawn from skin pictures. A hidden key map picture paints every
// key in its own colour; the key table turns that colour into a character for the current mode
// (plain, shift, caps lock, both). The keyboard never takes the focus: each character goes to the
// main window as KTM_CHAR (lParam 1), and the screen hands it to its focused edit box.
#pragma once

#include "framework/widgets/container.h"

#include <map>

class CKtCanvas;
class CKtImageMap;
class CSurface;

class CKtKeyboard : public CKtContainer {
public:
    enum : int { MODE_PLAIN = 0, MODE_SHIFT = 1, MODE_CAPS = 2, MODE_SHIFT_CAPS = 3 };
    enum : int { ID_KEY_MAP = 1 };
    // Control codes in the key table besides the editing codes the edit boxes take.
    static constexpr WCHAR kShiftKey = 11;
    static constexpr WCHAR kCapsLockKey = 12;
    static constexpr COLORREF kShiftColour = 0x00FC00;
    static constexpr COLORREF kCapsLockColour = 0xF80000;

    // The pictures are borrowed from the skin container: the plain key tops (modes 0 and 3), the
    // same pressed, the shifted key tops (modes 1 and 2), the same pressed, and the key map.
    CKtKeyboard(int id, int x, int y, int width, int height, CSurface* normal, CSurface* normalPressed, CSurface* caps,
                CSurface* capsPressed, CSurface* keyMap, COLORREF ignoreColour, CKtObject* parent);
    ~CKtKeyboard() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;

    void SetColorKey(COLORREF key) { m_colorKey = key; }
    void SetAlpha(int alpha) { m_alpha = alpha; }
    int GetMode() const { return m_mode; }
    void SetMode(int mode)
    {
        m_mode = mode;
        BuildKeyMap();
    }
    COLORREF GetPressedColor() const { return m_pressedColor; }
    // The character of a key colour in the current mode; 0 for a colour not in the table.
    WCHAR CharacterFor(COLORREF colour) const;

    // The key map's notification handler.
    static LRESULT OnKey(void* target, CKtApp* app, CKtControl* control, int code);

private:
    void BuildKeyMap();
    void Release(CKtApp* app);
    void Redraw();

    CSurface* m_normal = nullptr;  // The five pictures are borrowed.
    CSurface* m_normalPressed = nullptr;
    CSurface* m_caps = nullptr;
    CSurface* m_capsPressed = nullptr;
    CSurface* m_keyMap = nullptr;
    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    int m_mode = MODE_PLAIN;
    std::map<COLORREF, WCHAR> m_keys;
    COLORREF m_pressedColor = 0xFFFFFFFF;  // None.
};
