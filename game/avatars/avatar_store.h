// Every picture that can stand for a player, each in a small and a large size: the twelve built-in
// avatars (skin container 105), the user's own pictures (kept in the storage file), and two online
// slots for the pictures received from the seats of an online table. An avatar index is a position
// in the lists: 0 to 11 built-in, 12 and above the user's pictures.
//
// The storage file "\My Documents\Kuvoavatar.storage" has no header: one 10,200-byte record per
// user picture in store order, the large picture's 68 x 50 pixels (blue, green, red, top row first).
// The small pictures are rebuilt from the large ones when it is read.
#pragma once

#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <vector>

class CKtSkinData;
class CSurface;

inline constexpr const char16_t* kAvatarStorageFile = u"\\My Documents\\Kuvoavatar.storage";

// What the player is told when the storage file cannot be used or kept.
inline constexpr const char16_t* kPicturesKeptAsideNotice =
    u"Some of your stored pictures could not be read. The picture file was kept aside.";
inline constexpr const char16_t* kPicturesUnreadableNotice =
    u"Your stored pictures could not be read. The picture file is left as it is.";
inline constexpr const char16_t* kPicturesNotSavedNotice = u"Your pictures could not be saved.";

class CAvatarStore {
public:
    static constexpr int kBuiltInCount = 12;
    static constexpr int kLargeWidth = 68;
    static constexpr int kLargeHeight = 50;
    static constexpr int kSmallWidth = 39;
    static constexpr int kSmallHeight = 29;
    static constexpr int kOnlineSlots = 2;
    // The most user pictures read from the storage file (a larger file is kept aside).
    static constexpr int kMaxStoredPictures = 1000;

    // Takes the built-in pictures from the avatar skin container (the container keeps them) and
    // reads the storage file.
    explicit CAvatarStore(CKtSkinData* avatarSkin);
    // Writes the storage file, then frees the user's pictures.
    virtual ~CAvatarStore();
    CAvatarStore(const CAvatarStore&) = delete;
    CAvatarStore& operator=(const CAvatarStore&) = delete;

    // Append and take ownership; answer the new length of the list.
    int AddSmall(CSurface* picture);
    int AddLarge(CSurface* picture);
    // Store the picture in slot 0 (seat 1) or 1 (seat 2); the caller frees a slot's previous picture.
    int SetOnlineSmall(CSurface* picture, int slot);
    int SetOnlineLarge(CSurface* picture, int slot);
    // An index outside the list gives the first picture.
    CSurface* GetSmall(int index) const;
    CSurface* GetLarge(int index) const;
    // A slot outside 0 to 1 gives none.
    CSurface* GetOnlineSmall(int slot) const;
    CSurface* GetOnlineLarge(int slot) const;
    // Refuses (false) a built-in or missing index; otherwise frees and removes both pictures.
    bool DeleteUserAvatar(int index);
    int GetCount() const { return static_cast<int>(m_small.size()); }
    int GetOnlineCount() const { return kOnlineSlots; }
    bool SaveOrLoad(bool save) { return save ? Save() : Load(); }
    // Replaces the storage file as a whole (written beside, flushed, renamed) when a picture was
    // added or deleted since it was read or last written. False, and the player told, when a change cannot
    // be written, and never written when the file must stay as it is this run.
    bool Save();
    // Appends the stored pictures; false when the file can be neither opened nor created (it is then
    // never written this run), but not when it is simply missing where it cannot be made (there are
    // no pictures yet). A file with more than whole records, or more than kMaxStoredPictures of
    // them, gives the pictures read and is kept aside ("Kuvoavatar.storage.damaged-<time>") before
    // they are saved; where it cannot be kept aside, it stays as it is this run. The player is told
    // of a file kept aside or unreadable.
    bool Load();
    static int GetRecordSize() { return kLargeWidth * kLargeHeight * 3; }

    // The small picture made from a large one (a nearest-pixel stretch).
    static CSurface* MakeSmallFrom(CSurface* large);

private:
    // The storage file's bytes for the user's pictures held now.
    std::vector<std::uint8_t> StorageBytes() const;
    bool WriteStorage();
    void KeepStorageAside();
    static bool StorageFileMissing();

    // The storage file could not be read, or not kept aside: it is never written over this run.
    bool m_keepStorage = false;
    // The user's pictures are not the ones the storage file was read or last written with.
    bool m_changed = false;
    std::vector<CSurface*> m_small;
    std::vector<CSurface*> m_large;
    std::array<CSurface*, kOnlineSlots> m_onlineSmall{};
    std::array<CSurface*, kOnlineSlots> m_onlineLarge{};
};
