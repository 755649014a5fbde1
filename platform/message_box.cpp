/*
 * Maps a box type to its zero-terminated list of answers, and passes the box itself to the
 * backend.
 */
#include "platform/message_box.h"

#include "platform/backend.h"
#include "platform/utf8.h"

const int* MessageBoxButtons(UINT type)
{
    static const int kOk[] = {IDOK, 0};
    static const int kOkCancel[] = {IDOK, IDCANCEL, 0};
    static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE, 0};
    static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL, 0};
    static const int kYesNo[] = {IDYES, IDNO, 0};
    static const int kRetryCancel[] = {IDRETRY, IDCANCEL, 0};
    // Only the low four bits choose the buttons: MB_YESNO | MB_ICONQUESTION is 0x24 and masks to
    // 0x04. An unlisted value gets OK alone.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return kOkCancel;
    case MB_ABORTRETRYIGNORE:
        return kAbortRetryIgnore;
    case MB_YESNOCANCEL:
        return kYesNoCancel;
    case MB_YESNO:
        return kYesNo;
    case MB_RETRYCANCEL:
        return kRetryCancel;
    default:
        return kOk;
    }
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const std::u16string body = text ? std::u16string(text, WideLength(text)) : std::u16string();
    // A null caption becomes "Error", while an empty one stays empty.
    const std::u16string title = caption ? std::u16string(caption, WideLength(caption)) : std::u16string(u"Error");
    return Backend().ShowMessageBox(body, title, type);
}
