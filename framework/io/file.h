// The framework's file interface and its implementation over a platform file handle. The sound
// sources read their files through it.
#pragma once

#include "framework/io/mutex.h"
#include "platform/base/types.h"

#include <cstddef>

class IKtFile {
public:
    virtual ~IKtFile() = default;
    virtual void Close() = 0;
    // Transfer elementSize * count bytes; answer the bytes transferred (0 on failure).
    virtual DWORD Read(void* buffer, DWORD elementSize, DWORD count) = 0;
    virtual DWORD Write(const void* buffer, DWORD elementSize, DWORD count) = 0;
    // origin: 0 start, 1 current, 2 end. Answers whether the platform moved the pointer.
    virtual BOOL Seek(LONG offset, DWORD origin) = 0;
    virtual DWORD GetSize() = 0;  // Low 32 bits.
    virtual BOOL Flush() = 0;
    // Moves the pointer one byte forward and answers 1; answers 0 and leaves the pointer where it
    // was when it cannot.
    virtual BOOL Skip() = 0;
};

// The mutex part is not used by any file operation: a file object is used by one thread at a time.
class CKtFile : public IKtFile, public CKtMutex {
public:
    CKtFile() = default;
    ~CKtFile() override;

    void Close() override;
    DWORD Read(void* buffer, DWORD elementSize, DWORD count) override;
    DWORD Write(const void* buffer, DWORD elementSize, DWORD count) override;
    BOOL Seek(LONG offset, DWORD origin) override;
    DWORD GetSize() override;
    BOOL Flush() override;
    BOOL Skip() override;
    // Creates or opens the file with the platform's flags (closing any file open before); answers
    // whether a valid handle came back.
    virtual BOOL Open(LPCWSTR path, DWORD access, DWORD shareMode, DWORD creationDisposition, DWORD attributes);

    bool IsOpen() const { return m_hFile != nullptr; }

private:
    // The byte count of elementSize * count, or nothing when it does not fit a transfer.
    static bool TransferSize(DWORD elementSize, DWORD count, DWORD* bytes);

    HANDLE m_hFile = nullptr;
};
