// The online part's entries in the shell: the login screen, package dispatch, closing the link,
// leaving the table and the avatar announcements of the options screen.
#pragma once

class CGameApp;
class ITableLink;

// Closes the link without flushing, deletes it and clears CGameApp::m_pNetLink.
void CloseNetLink(CGameApp* app);
// Deletes an offered download's downloader (what it wrote stays for a resume).
void DeleteUpdateDownloader(CGameApp* app);
// The table screen's view of whatever link CGameApp::m_pNetLink holds at each call.
ITableLink* CurrentTableLink(CGameApp* app);
// Shows the lobby after leaving an online table: the one that waits hidden, or a new one.
void ShowLobby(CGameApp* app);
