// CKtSoundBytes: the encoded bytes a sound source plays from: a file's bytes, owned, or a
// resource's bytes, used in place. The sources load into a local holder without their lock and
// move it in under the lock. A resource's pages leave memory when the holder lets go of them
// (a bank decoded whole, music that stopped): they are only read again if the sound is.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <vector>

class CKtSoundBytes {
public:
    CKtSoundBytes() = default;
    ~CKtSoundBytes() { Clear(); }
    // The moved-from holder is left empty, so it never points into bytes it no longer owns.
    CKtSoundBytes(CKtSoundBytes&& other) noexcept;
    CKtSoundBytes& operator=(CKtSoundBytes&& other) noexcept;
    CKtSoundBytes(const CKtSoundBytes&) = delete;
    CKtSoundBytes& operator=(const CKtSoundBytes&) = delete;

    // False, holding nothing, for a file that is missing, empty or cannot be read whole.
    bool LoadFromFile(LPCWSTR path);
    // False, holding nothing, when the module has no such resource.
    bool LoadFromResource(HMODULE module, UINT id, LPCWSTR typeName);
    void Clear();

    const BYTE* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::vector<BYTE> m_owned;  // A file's bytes; empty for a resource.
    bool m_fromResource = false;
    const BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};
