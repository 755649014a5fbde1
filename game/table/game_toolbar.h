// The table screen's drop-down menu: a column of image buttons that each report a command code to
// the table screen. Online: main menu, leave table, options, chat, table info, sound; stand-alone:
// main menu, options, table info, aim hint, sound.
#pragma once

#include "framework/widgets/container.h"

class CKtSkinData;
class ITableShell;

class CGameToolBar : public CKtContainer {
public:
    enum : int {
        CMD_MAIN_MENU = 8,
        CMD_LEAVE = 9,
        CMD_OPTIONS = 10,
        CMD_CHAT = 11,
        CMD_SOUND = 15,
        CMD_HINT = 16,
        CMD_TABLE_INFO = 18,
    };

    CGameToolBar(int id, bool online, ITableShell& shell, CKtObject* parent);

    int Draw(CKtCanvas* canvas) override;
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    // True greys the chat button out and makes it ignore the pen.
    void EnableChat(bool disabled);
    bool IsOnline() const { return m_online; }

private:
    static LRESULT OnChild(void* toolbar, CKtApp* app, CKtControl* control, int code);
    void AddButton(int id, const char* normal, const char* active, const char* disabled, int shift);
    void AddCheck(int id, const char* normal, const char* active, int shift);
    POINT ChildPosition(const char* item, int shift) const;

    ITableShell& m_shell;
    bool m_online = false;
    POINT m_origin{};
    int m_rowHeight = 13;
};
