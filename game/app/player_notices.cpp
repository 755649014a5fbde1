/*
 * Collects notices for the player and shows them in message boxes once a screen can carry them.
 * Add() queues a text and posts a message; ShowPlayerNotices() empties the queue through Take(),
 * which also remembers the texts so that they are not queued again in the same run.
 */
#include "game/app/player_notices.h"

#include "framework/app/app_globals.h"
#include "game/app/game_app.h"
#include "game/app/message_box.h"
#include "game/menu/splash_screen.h"
#include "platform/base/log.h"
#include "platform/window.h"
#include "platform/utf8.h"

#include <algorithm>
#include <utility>

void CPlayerNotices::Add(std::u16string text)
{
    if (std::find(m_pending.begin(), m_pending.end(), text) != m_pending.end()) return;
    if (std::find(m_taken.begin(), m_taken.end(), text) != m_taken.end()) return;
    // Also on stderr: a notice found while the game closes has no screen left to show it.
    LogLine("%s", Utf16ToUtf8(text).c_str());
    m_pending.push_back(std::move(text));
    // Only the first waiting notice posts the message, since one showing empties the whole queue.
    if (m_pending.size() == 1) PostAppMessage(kShowNoticesMessage, 0, 0);
}

std::vector<std::u16string> CPlayerNotices::Take()
{
    m_taken.insert(m_taken.end(), m_pending.begin(), m_pending.end());
    return std::exchange(m_pending, {});
}

CPlayerNotices& PlayerNotices()
{
    static CPlayerNotices notices;
    return notices;
}

void ShowPlayerNotices(CKtObject* over)
{
    static bool s_showing = false;  // A box's own loop may bring the message again.
    CGameApp* game = GetGameApp();
    if (s_showing || over == nullptr || game == nullptr || !IsWindow(game->GetWindow())) return;
    // The notices stay queued here, so a later call can still show them.
    if (game->m_pSplash != nullptr && game->GetCurrentScreenObject() == game->m_pSplash) return;
    s_showing = true;
    // Checked again after each batch, because a notice may be added while a box is open.
    while (!PlayerNotices().IsEmpty()) {
        for (const std::u16string& text : PlayerNotices().Take())
            ShowMessageBox(over, MSGBOX_OK_LONG, text.c_str());
    }
    s_showing = false;
}
