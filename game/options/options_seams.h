// Entries the options screen reaches in the online part of the game: the screens that add
// pictures (from the device and from the server) and the announcements of the player's avatar to
// an online table. Each is registered by the part that builds it; an empty entry does nothing.
#pragma once

class CAppScreen;
class CGameApp;

struct KtOptionsSeams {
    // Run modally over the parent; answer 1 when pictures were added.
    int (*runAvatarBrowse)(CGameApp* app, CAppScreen* parent) = nullptr;
    int (*runPictureDownload)(CGameApp* app, CAppScreen* parent) = nullptr;
    // Tell the table which avatar the player shows: a built-in index (0: none shared) or the
    // player's own picture.
    void (*sendAvatarIndex)(CGameApp* app, int seat, int index) = nullptr;
    void (*sendMyAvatar)(CGameApp* app, int seat) = nullptr;
};

KtOptionsSeams& OptionsSeams();
