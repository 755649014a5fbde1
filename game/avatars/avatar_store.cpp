#include "game/avatars/avatar_store.h"

#include "framework/render/surface.h"
#include "framework/skins/skin_data.h"
#include "game/avatars/avatar_pictures.h"
#include "game/app/player_notices.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/handle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// "<storage file>.damaged-<seconds since 1970>", beside it.
std::u16string AsidePath()
{
    std::u16string path = std::u16string(kAvatarStorageFile) + u".damaged-";
    for (char c : std::to_string(std::time(nullptr))) path.push_back(static_cast<char16_t>(c));
    return path;
}

}  // namespace

CAvatarStore::CAvatarStore(CKtSkinData* avatarSkin)
{
    char name[16];
    for (int i = 0; i < kBuiltInCount; ++i) {
        std::snprintf(name, sizeof name, "avatar%.2d", i);
        m_small.push_back(avatarSkin != nullptr ? avatarSkin->GetBitmap(name) : nullptr);
    }
    for (int i = 0; i < kBuiltInCount; ++i) {
        std::snprintf(name, sizeof name, "avatar%.2dL", i);
        m_large.push_back(avatarSkin != nullptr ? avatarSkin->GetBitmap(name) : nullptr);
    }
    Load();
}

CAvatarStore::~CAvatarStore()
{
    Save();
    for (std::size_t i = kBuiltInCount; i < m_small.size(); ++i)
        delete m_small[i];
    for (std::size_t i = kBuiltInCount; i < m_large.size(); ++i)
        delete m_large[i];
}

int CAvatarStore::AddSmall(CSurface* picture)
{
    m_small.push_back(picture);
    return static_cast<int>(m_small.size());
}

int CAvatarStore::AddLarge(CSurface* picture)
{
    m_large.push_back(picture);
    m_changed = true;
    return static_cast<int>(m_large.size());
}

int CAvatarStore::SetOnlineSmall(CSurface* picture, int slot)
{
    if (slot >= 0 && slot < kOnlineSlots) m_onlineSmall[static_cast<std::size_t>(slot)] = picture;
    return kOnlineSlots;
}

int CAvatarStore::SetOnlineLarge(CSurface* picture, int slot)
{
    if (slot >= 0 && slot < kOnlineSlots) m_onlineLarge[static_cast<std::size_t>(slot)] = picture;
    return kOnlineSlots;
}

CSurface* CAvatarStore::GetSmall(int index) const
{
    if (m_small.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(m_small.size())) index = 0;
    return m_small[static_cast<std::size_t>(index)];
}

CSurface* CAvatarStore::GetLarge(int index) const
{
    if (m_large.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(m_large.size())) index = 0;
    return m_large[static_cast<std::size_t>(index)];
}

CSurface* CAvatarStore::GetOnlineSmall(int slot) const
{
    return slot >= 0 && slot < kOnlineSlots ? m_onlineSmall[static_cast<std::size_t>(slot)] : nullptr;
}

CSurface* CAvatarStore::GetOnlineLarge(int slot) const
{
    return slot >= 0 && slot < kOnlineSlots ? m_onlineLarge[static_cast<std::size_t>(slot)] : nullptr;
}

bool CAvatarStore::DeleteUserAvatar(int index)
{
    if (index < kBuiltInCount || index >= GetCount() || index >= static_cast<int>(m_large.size())) return false;
    const auto at = static_cast<std::ptrdiff_t>(index);
    delete m_small[static_cast<std::size_t>(index)];
    delete m_large[static_cast<std::size_t>(index)];
    m_small.erase(m_small.begin() + at);
    m_large.erase(m_large.begin() + at);
    m_changed = true;
    return true;
}

std::vector<std::uint8_t> CAvatarStore::StorageBytes() const
{
    const auto recordSize = static_cast<std::size_t>(GetRecordSize());
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = kBuiltInCount; i < m_large.size(); ++i) {
        const std::size_t at = bytes.size();
        bytes.resize(at + recordSize, 0);
        const CSurface* large = m_large[i];
        if (large == nullptr || large->GetPixels() == nullptr) continue;
        // Row by row: a picture of another size is cut or padded to the record's 68 x 50.
        const int rows = std::min(large->GetBufferHeight(), kLargeHeight);
        const int rowBytes = std::min(large->GetBufferWidth(), kLargeWidth) * 3;
        for (int row = 0; row < rows && large->GetBytesPerPixel() == 3; ++row)
            std::memcpy(&bytes[at + static_cast<std::size_t>(row) * kLargeWidth * 3], large->GetRows()[row],
                        static_cast<std::size_t>(rowBytes));
    }
    return bytes;
}

bool CAvatarStore::Save()
{
    // The pictures the file was read with or last written with: nothing to write, and nothing to
    // tell where the file cannot be written (a read-only device root).
    if (!m_changed) return true;
    // A storage file that could not be read, or not kept aside, is left as it is: writing would
    // lose pictures. The change cannot be saved.
    if (m_keepStorage) {
        PlayerNotices().Add(kPicturesNotSavedNotice);
        return false;
    }
    return WriteStorage();
}

bool CAvatarStore::WriteStorage()
{
    CreateDirectoryW(u"\\My Documents", nullptr);
    if (!WriteDeviceFileAtomically(kAvatarStorageFile, StorageBytes())) {
        PlayerNotices().Add(kPicturesNotSavedNotice);
        return false;
    }
    m_changed = false;
    return true;
}

bool CAvatarStore::Load()
{
    CreateDirectoryW(u"\\My Documents", nullptr);
    RemoveStaleDeviceTempFiles(kAvatarStorageFile);
    HANDLE file = CreateFileW(kAvatarStorageFile, GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // None there and none can be made (a read-only device root): there are no pictures yet.
        if (StorageFileMissing()) return true;
        // Missing pictures must not become an empty file at exit (a link out of the device root,
        // a file that cannot be opened): the file stays as it is for this run.
        m_keepStorage = true;
        PlayerNotices().Add(kPicturesUnreadableNotice);
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const std::uint64_t size = (static_cast<std::uint64_t>(high) << 32) | low;
    const auto recordSize = static_cast<std::uint64_t>(GetRecordSize());
    const std::uint64_t records = std::min<std::uint64_t>(size / recordSize, kMaxStoredPictures);
    std::uint64_t read = 0;
    for (; read < records; ++read) {
        CSurface* large = NewBlankPicture(kLargeWidth, kLargeHeight);
        DWORD got = 0;
        if (!ReadFile(file, large->GetPixels(), static_cast<DWORD>(recordSize), &got, nullptr) || got != recordSize) {
            delete large;
            break;
        }
        AddLarge(large);
        AddSmall(MakeSmallFrom(large));
    }
    CloseHandle(file);
    // The pictures read are what the file holds.
    m_changed = false;
    // Bytes that are not whole records, pictures past the limit, a read that failed: what was read
    // is used, and the whole file is kept aside before the next save writes only that.
    if (read * recordSize != size) KeepStorageAside();
    return true;
}

bool CAvatarStore::StorageFileMissing()
{
    if (GetFileAttributesW(kAvatarStorageFile) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void CAvatarStore::KeepStorageAside()
{
    // Where no copy can be made (a read-only device root) the file stays as it is for this run:
    // the pictures read are used, and only a change to them cannot be saved.
    if (!MoveFileW(kAvatarStorageFile, AsidePath().c_str())) {
        m_keepStorage = true;
        return;
    }
    PlayerNotices().Add(kPicturesKeptAsideNotice);
    // The pictures that were read are the storage from now on.
    WriteStorage();
}

CSurface* CAvatarStore::MakeSmallFrom(CSurface* large)
{
    return StretchedAvatarPicture(kSmallWidth, kSmallHeight, large, kLargeWidth - 2, kLargeHeight - 2);
}
