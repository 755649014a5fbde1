// Screens of the game that are built apart from the shell: options, help, login and the network
// link. Each registers its entry here; an empty entry means the screen is not in
// this build, and the shell then tells the player so or does nothing.
#pragma once

#include "platform/base/types.h"

class CAppScreen;
class CGameApp;
class CKtScreen;

struct KtScreenFactories {
    // Makes the stand-alone table screen with its match (from CGameApp::m_pGameParams), not yet
    // shown; without it the main menu makes the table screen itself.
    CAppScreen* (*createStandaloneTable)(CGameApp* app) = nullptr;
    // Runs the options screen modally over the parent; answers the modal result.
    int (*runOptions)(CGameApp* app, CAppScreen* parent) = nullptr;
    // Runs the help screen modally over the parent.
    int (*runHelp)(CGameApp* app, CAppScreen* parent) = nullptr;
    // Creates and shows the login screen.
    void (*showLogin)(CGameApp* app) = nullptr;
    // Hands the network link's next queued package to the current listener.
    void (*dispatchNetPackage)(CGameApp* app) = nullptr;
    // Sends the leave-table command of an online match.
    void (*leaveTable)(CGameApp* app) = nullptr;
    // Closes and deletes the network link (CGameApp::m_pNetLink is cleared).
    void (*closeNetLink)(CGameApp* app) = nullptr;
    // Shows the waiting lobby (or a new one) after the player left an online table.
    void (*showLobby)(CGameApp* app) = nullptr;
    // Deletes the update downloader (CGameApp::m_pUpdateDownloader is cleared).
    void (*deleteUpdateDownloader)(CGameApp* app) = nullptr;
    // Deletes the screens that ended themselves and wait for their deletion after their handler.
    void (*deleteEndedScreens)() = nullptr;
    // Runs the chat screen modally over the online table screen; answers its modal result.
    int (*runChat)(CAppScreen* table) = nullptr;
};

KtScreenFactories& ScreenFactories();
