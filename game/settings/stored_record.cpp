/*
 * Reads a registry value of expected size without losing stored bytes that do not fit.
 * LoadStoredRecord picks the policy for short values, lets ReadStoredRecord fetch and classify the
 * value, then passes the bytes to the caller's reader and queues any notice. Its result tells the
 * caller whether a later save may replace the value. OpenOrCreateKey supplies the key these reads
 * work on.
 */
#include "game/settings/stored_record.h"

#include "game/app/player_notices.h"
#include "platform/errors.h"

#include <algorithm>
#include <ctime>
#include <string>

namespace {

std::u16string AsideName(const char16_t* name)
{
    std::u16string aside = std::u16string(name) + u".damaged-";
    for (char c : std::to_string(std::time(nullptr))) aside.push_back(static_cast<char16_t>(c));
    return aside;
}

}  // namespace

EStoredRecord ReadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize, EShorterValue shorter,
                               std::vector<std::uint8_t>* bytes)
{
    bytes->clear();
    DWORD type = 0;
    DWORD size = 0;
    const LONG sized = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    // Missing is kept apart from other failures because it leaves the caller free to save, while
    // Unreadable forbids it.
    if (sized == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return EStoredRecord::Missing;
    if (sized != static_cast<LONG>(ERROR_SUCCESS)) return EStoredRecord::Unreadable;
    std::vector<std::uint8_t> stored(size);
    if (RegQueryValueExW(key, name, nullptr, &type, stored.data(), &size) != static_cast<LONG>(ERROR_SUCCESS))
        return EStoredRecord::Unreadable;
    // The second query sets size to what it really delivered, which can be less than was first
    // reported.
    stored.resize(size);
    // For a 100-byte record, a stored 120 bytes gives 100 here and a stored 80 gives 80, so the
    // reader must accept fewer bytes than recordSize.
    bytes->assign(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, recordSize)));
    if (size == recordSize || (size < recordSize && shorter == EShorterValue::Read)) return EStoredRecord::Read;
    // The full copy, with its original type, must be written before the value under the name is
    // cut. If the copy fails, the value is left untouched.
    if (RegSetValueExW(key, AsideName(name).c_str(), 0, type, stored.data(), size) != static_cast<LONG>(ERROR_SUCCESS))
        return EStoredRecord::NotKeptAside;
    // The whole value is safe now; what stays under the name is what the game reads of it.
    if (size > recordSize) RegSetValueExW(key, name, 0, type, bytes->data(), static_cast<DWORD>(bytes->size()));
    return EStoredRecord::KeptAside;
}

bool LoadStoredRecord(HKEY key, const char16_t* name, std::size_t recordSize,
                      const std::function<void(const std::vector<std::uint8_t>&)>& read, const StoredRecordNotices& notices)
{
    std::vector<std::uint8_t> bytes;
    // The presence of the notice selects the policy, so a short value reported as KeptAside has a
    // text to show.
    const EShorterValue shorter = notices.shorterKeptAside != nullptr ? EShorterValue::KeepAside : EShorterValue::Read;
    switch (ReadStoredRecord(key, name, recordSize, shorter, &bytes)) {
    case EStoredRecord::Missing: break;
    case EStoredRecord::Read: read(bytes); break;
    case EStoredRecord::KeptAside:
        read(bytes);
        PlayerNotices().Add(bytes.size() < recordSize ? notices.shorterKeptAside : notices.keptAside);
        break;
    case EStoredRecord::NotKeptAside: read(bytes); return false;
    case EStoredRecord::Unreadable:
        PlayerNotices().Add(notices.unreadable);
        return false;
    }
    return true;
}

HKEY OpenOrCreateKey(const char16_t* path, bool* missing)
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key);
    if (opened == ERROR_SUCCESS) return key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
        return key;
    // This reflects the failed open, not the failed create: a key that exists but refuses access
    // gives false. After a success *missing is not written, so the caller must initialise it.
    if (missing != nullptr) *missing = opened == ERROR_FILE_NOT_FOUND;
    return nullptr;
}
