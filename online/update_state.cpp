/*
 * Turns the progress of a download into byte blocks of fixed size and back, and keeps them as
 * binary values under the game key. Loading and saving share one path: the caller's current values
 * are encoded into a buffer, LoadSaveValue either stores that buffer or overwrites it with the
 * stored value, and the buffer is decoded only when a value was found. A true answer from the load
 * therefore tells that the key was opened, not that anything was read.
 */
#include "online/update_state.h"

#include "game/settings/settings.h"
#include "platform/base/bytes.h"
#include "platform/errors.h"
#include "platform/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t kStateValue[] = u"Update";
constexpr char16_t kProgressValue[] = u"UpdateProgress";
// The file name follows the three numbers and fills the rest of the value.
constexpr std::size_t kFileNameOffset = 12;
// Ties the layout to the stored size at compile time: 12 bytes of numbers and 260 of name make
// 272.
static_assert(kFileNameOffset + kUpdateFileNameBytes == kUpdateStateBytes);

// Opens the game key; when it cannot be opened it is created and the call answers false.
bool LoadSaveValue(const char16_t* name, std::span<std::uint8_t> bytes, bool save, bool* found)
{
    *found = false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kGameRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition) == ERROR_SUCCESS)
            RegCloseKey(key);
        return false;
    }
    if (save) {
        RegSetValueExW(key, name, 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    } else {
        // Read into a separate buffer, so the caller's bytes change only when type and length both
        // fit. With the spare byte a value one byte too long still reads, and the size comparison
        // then turns it down; a longer one fails the query.
        std::vector<std::uint8_t> read(bytes.size() + 1);
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(read.size());
        if (RegQueryValueExW(key, name, nullptr, &type, read.data(), &size) == ERROR_SUCCESS && type == REG_BINARY &&
            size == bytes.size()) {
            std::copy_n(read.begin(), bytes.size(), bytes.begin());
            *found = true;
        }
    }
    RegCloseKey(key);
    return true;
}

}  // namespace

std::array<std::uint8_t, kUpdateStateBytes> UpdateStateBytes(const UpdateState& state)
{
    CByteWriter writer;
    writer.I32(state.build);
    writer.I32(state.lastChunk);
    writer.I32(state.chunkCount);
    // The whole name field is written, not just the text up to its zero, so the block has the same
    // length for every name.
    writer.Bytes({reinterpret_cast<const std::uint8_t*>(state.fileName.data()), kUpdateFileNameBytes});
    std::array<std::uint8_t, kUpdateStateBytes> bytes = {};
    std::copy_n(writer.Data().begin(), kUpdateStateBytes, bytes.begin());
    return bytes;
}

bool ReadUpdateState(std::span<const std::uint8_t> bytes, UpdateState* state)
{
    // Checked before anything is read: the copy of the name below takes a fixed 260 bytes from
    // offset 12 and relies on this length.
    if (bytes.size() != kUpdateStateBytes) return false;
    CByteReader reader(bytes);
    UpdateState read;
    read.build = reader.I32();
    read.lastChunk = reader.I32();
    read.chunkCount = reader.I32();
    std::memcpy(read.fileName.data(), bytes.data() + kFileNameOffset, kUpdateFileNameBytes);
    read.fileName.back() = '\0';  // A stored name always ends inside its field.
    *state = read;
    return true;
}

std::array<std::uint8_t, kUpdateProgressBytes> UpdateProgressBytes(const UpdateProgress& progress)
{
    CByteWriter writer;
    writer.I32(progress.lastChunk);
    writer.U32(progress.bytes);
    std::array<std::uint8_t, kUpdateProgressBytes> bytes = {};
    std::copy_n(writer.Data().begin(), kUpdateProgressBytes, bytes.begin());
    return bytes;
}

bool ReadUpdateProgress(std::span<const std::uint8_t> bytes, UpdateProgress* progress)
{
    if (bytes.size() != kUpdateProgressBytes) return false;
    CByteReader reader(bytes);
    progress->lastChunk = reader.I32();
    progress->bytes = reader.U32();
    return true;
}

bool LoadSaveUpdateState(UpdateState* state, bool save)
{
    std::array<std::uint8_t, kUpdateStateBytes> bytes = UpdateStateBytes(*state);
    bool found = false;
    if (!LoadSaveValue(kStateValue, bytes, save, &found)) return false;
    // After a save `found` is still false, so the state is not decoded again. The array has the
    // exact size, so the answer of ReadUpdateState needs no check.
    if (found) ReadUpdateState(bytes, state);
    return true;
}

bool LoadSaveUpdateProgress(UpdateProgress* progress, bool save)
{
    std::array<std::uint8_t, kUpdateProgressBytes> bytes = UpdateProgressBytes(*progress);
    bool found = false;
    if (!LoadSaveValue(kProgressValue, bytes, save, &found)) return false;
    if (found) ReadUpdateProgress(bytes, progress);
    return true;
}
