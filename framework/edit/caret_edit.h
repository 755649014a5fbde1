// CKtCaretEdit: what the one-line text boxes share, counted in elements of their content (the
// characters of a plain box, the characters and pictures of a rich one): a skinned background per
// state, a caret that blinks while the box has the focus, a selection made with the stylus,
// sideways scrolling, the cursor keys, deleting and typing through KTM_CHAR, and the KTN_CLICKED
// and KTN_CHANGED notifications. The box itself keeps its content and says how it is measured,
// changed and drawn.
#pragma once

#include "framework/widgets/control.h"

class CKtCanvas;
class CKtSkinData;
class CSurface;

class CKtCaretEdit : public CKtControl {
public:
    static constexpr UINT kCaretTimer = 1;
    static constexpr UINT kCaretPeriodMs = 400;

    CKtCaretEdit(int id, const RECT& rect, CKtObject* parent);
    ~CKtCaretEdit() override;

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual void DrawCaret(CKtCanvas* canvas);
    virtual void DrawLastCharMark(CKtCanvas* canvas) = 0;

    // The picture of a state from a skin item; the colour key of the last one set serves all three.
    void SetImage(CKtSkinData* skin, const char* item);
    void SetDisabledImage(CKtSkinData* skin, const char* item);
    void SetSelectionColor(COLORREF colour) { m_selectionColor = colour; }
    void SetTextColor(COLORREF colour) { m_textColor = colour; }
    void SetSelectedTextColor(COLORREF colour) { m_selectedTextColor = colour; }

    bool IsEditing() const { return m_editing != 0; }
    void StartCaret();
    void StopCaret();

    int GetCaret() const { return m_caret; }
    int GetSelectionStart() const { return m_selectionStart; }
    int GetFirstVisible() const { return m_firstVisible; }
    bool IsCaretOn() const { return m_caretPhase != 0; }
    bool IsShowingLastChar() const { return m_showLastChar != 0; }

protected:
    // How many elements the content holds.
    virtual int ElementCount() const = 0;
    // The width of elements from .. to - 1 as shown (none when to <= from).
    virtual int ShownWidth(int from, int to) const = 0;
    // The width that decides scrolling on after a step to the right; as shown unless the box
    // says otherwise.
    virtual int StepWidth(int from, int to) const { return ShownWidth(from, to); }
    virtual void RemoveElements(int from, int count) = 0;
    // Types one character over the selection; false when the length limit refuses it.
    virtual bool TypeCharacter(WCHAR character) = 0;
    // The content with nothing selected, and with the elements start .. end - 1 selected.
    virtual void DrawPlainText(CKtCanvas* canvas, const RECT& area) = 0;
    virtual void DrawSelection(CKtCanvas* canvas, const RECT& area, int start, int end) = 0;

    // The picture shown while the box has the focus.
    void SetEditingImage(CKtSkinData* skin, const char* item);
    int TextAreaWidth() const;
    RECT TextArea(const POINT& origin) const;
    // Scrolls one element on when the shown content up to the caret is wider than the area.
    void AdjustFirstVisible();
    void ScrollBack() { m_firstVisible = m_firstVisible - 5 > 0 ? m_firstVisible - 5 : 0; }
    void DeleteSelection();
    // The line under the element before index, while the last typed character is to be shown.
    void DrawMarkBefore(CKtCanvas* canvas, int index);

    int m_selectionStart = 0;
    int m_caret = 0;
    int m_firstVisible = 0;
    COLORREF m_textColor = 0;
    COLORREF m_selectedTextColor = 0xFFFFFF;
    COLORREF m_selectionColor = 0xFFFFFFFF;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginTop = 2;
    int m_marginBottom = 2;
    int m_caretInsetTop = 0;
    int m_caretInsetBottom = 0;

private:
    int HitIndex(LPARAM lParam) const;
    void MoveRight();
    void OnCharacter(WCHAR character);
    void Redraw();
    void Notify(int code);
    CSurface* CurrentPicture() const;

    CSurface* m_normalImage = nullptr;  // Borrowed from skin containers.
    CSurface* m_editingImage = nullptr;
    CSurface* m_disabledImage = nullptr;
    COLORREF m_colorKey = 0xFFFFFFFF;
    int m_alpha = 100;
    BYTE m_editing = 0;
    BYTE m_penDown = 0;
    BYTE m_caretPhase = 0;
    BYTE m_showLastChar = 0;
    int m_markOffset = 2;
};
