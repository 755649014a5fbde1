/*
 * Each load empties the holder, then points one data and size pair at either the owned vector or
 * the resource's memory. A flag records the resource case. Loads, moves and destruction all go
 * through Clear, which reads that flag to decide whether to release resource pages.
 */
#include "framework/sound/sound_bytes.h"

#include "framework/sound/read_whole_file.h"
#include "platform/resources.h"

#include <utility>

// The default member initializers run first, so the Clear inside the assignment finds an empty
// holder.
CKtSoundBytes::CKtSoundBytes(CKtSoundBytes&& other) noexcept { *this = std::move(other); }

CKtSoundBytes& CKtSoundBytes::operator=(CKtSoundBytes&& other) noexcept
{
    if (this == &other) return *this;
    Clear();
    // Moving a vector keeps its buffer, so a pointer into owned bytes stays valid.
    m_owned = std::move(other.m_owned);
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_fromResource = std::exchange(other.m_fromResource, false);
    other.m_owned.clear();
    return *this;
}

bool CKtSoundBytes::LoadFromFile(LPCWSTR path)
{
    Clear();
    // Reading into a local keeps a partly read file out of the holder.
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, &bytes)) return false;
    m_owned = std::move(bytes);
    m_data = m_owned.data();
    m_size = m_owned.size();
    return true;
}

bool CKtSoundBytes::LoadFromResource(HMODULE module, UINT id, LPCWSTR typeName)
{
    Clear();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<WORD>(id)), typeName);
    if (!resource) return false;
    m_data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    m_size = SizeofResource(module, resource);
    m_fromResource = true;
    return true;
}

void CKtSoundBytes::Clear()
{
    if (std::exchange(m_fromResource, false)) ReleaseProgramResourcePages();
    m_owned.clear();
    // clear() alone would keep the capacity allocated.
    m_owned.shrink_to_fit();
    m_data = nullptr;
    m_size = 0;
}
