/*
 * Sizes the caller's vector from the file, then fills it in one read.
 */
#include "framework/sound/read_whole_file.h"

#include "framework/io/file.h"
#include "platform/files.h"

bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>* bytes)
{
    CKtFile file;
    if (!bytes || !file.Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0)) return false;
    const DWORD size = file.GetSize();
    if (size == 0) return false;
    bytes->assign(size, 0);
    // A short read fails but leaves the vector resized.
    return file.Read(bytes->data(), 1, size) == size;
}
