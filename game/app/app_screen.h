// The base of every game screen: a framework screen that answers the device keys through one
// handler each, handles the common window messages (painting, key click, rotation, the keys that
// suspend the program, the network package message) and listens to the network link.
#pragma once

#include "framework/screens/screen.h"
#include "game/app/device_keys.h"
#include "game/app/net_listener.h"

class CGameApp;

class CAppScreen : public CKtScreen, public CDeviceKeyHandlers, public INetListener {
public:
    CAppScreen(int id, int x, int y, int width, int height, CKtObject* parent);
    ~CAppScreen() override;

    // Every branch answers 0; the outcome is carried by the handled flag.
    LRESULT OnMessage(CKtApp* app, UINT message, WPARAM wParam, LPARAM lParam, int* handled) override;
    virtual LRESULT OnActivate(CKtApp* app) { return 0; }

    // A chat line to a seat goes into the game's chat history; everything else is ignored.
    LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) override;
    LRESULT OnNetError(CKtNetLink* link, NetError* error) override { return 0; }
    LRESULT OnNetReply(CKtNetLink* link, NetInformation* information) override { return 0; }
};

// The game message that closes all screens.
inline constexpr UINT kCloseAllScreensMessage = 0x3FF;
// Longest chat text kept from a package, and longest sender name.
inline constexpr std::size_t kChatTextMax = 80;
inline constexpr std::size_t kChatNameMax = 5;

// A chat package's line: (seat, text), when the message is a chat line to a seat.
bool ReadChatPackage(const NetMessage& message, int* seat, std::u16string* text);
