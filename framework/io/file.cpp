/*
 * Wraps a platform file handle, null meaning that no file is open; reading, writing, seeking,
 * flushing and asking the size then answer 0. Open stores only a valid handle, so the other
 * methods need no test for INVALID_HANDLE_VALUE.
 */
#include "framework/io/file.h"

#include "platform/files.h"
#include "platform/handle.h"

#include <cstdint>

CKtFile::~CKtFile()
{
    Close();
}

void CKtFile::Close()
{
    if (m_hFile != nullptr) CloseHandle(m_hFile);
    m_hFile = nullptr;
}

bool CKtFile::TransferSize(DWORD elementSize, DWORD count, DWORD* bytes)
{
    // Multiplied in 64 bits: 65,536 elements of 65,536 bytes would wrap to 0 in 32 bits and pass
    // as an empty transfer.
    const std::uint64_t total = static_cast<std::uint64_t>(elementSize) * count;
    if (total > 0xFFFFFFFFu) return false;
    *bytes = static_cast<DWORD>(total);
    return true;
}

DWORD CKtFile::Read(void* buffer, DWORD elementSize, DWORD count)
{
    DWORD bytes = 0;
    DWORD transferred = 0;
    if (m_hFile == nullptr || !TransferSize(elementSize, count, &bytes)) return 0;
    if (!ReadFile(m_hFile, buffer, bytes, &transferred, nullptr)) return 0;
    // This counts bytes, not elements, and is smaller than the request when the file ends first.
    return transferred;
}

DWORD CKtFile::Write(const void* buffer, DWORD elementSize, DWORD count)
{
    DWORD bytes = 0;
    DWORD transferred = 0;
    if (m_hFile == nullptr || !TransferSize(elementSize, count, &bytes)) return 0;
    if (!WriteFile(m_hFile, buffer, bytes, &transferred, nullptr)) return 0;
    return transferred;
}

BOOL CKtFile::Seek(LONG offset, DWORD origin)
{
    if (m_hFile == nullptr || origin > FILE_END) return FALSE;
    // The offset is signed, so a negative one moves back from the current place or the end.
    return SetFilePointer(m_hFile, offset, nullptr, origin) != INVALID_SET_FILE_POINTER ? TRUE : FALSE;
}

DWORD CKtFile::GetSize()
{
    if (m_hFile == nullptr) return 0;
    const DWORD size = GetFileSize(m_hFile, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

BOOL CKtFile::Flush()
{
    return m_hFile != nullptr && FlushFileBuffers(m_hFile) ? TRUE : FALSE;
}

BOOL CKtFile::Skip()
{
    // A failed move leaves the pointer where it was; stepping back would lose a byte.
    return Seek(1, FILE_CURRENT);
}

BOOL CKtFile::Open(LPCWSTR path, DWORD access, DWORD shareMode, DWORD creationDisposition, DWORD attributes)
{
    // The earlier file is given up even when the new one cannot be opened.
    Close();
    HANDLE file = CreateFileW(path, access, shareMode, nullptr, creationDisposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    m_hFile = file;
    return TRUE;
}
