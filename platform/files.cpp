/*
 * Implements the handheld's file calls on POSIX descriptors kept below the device root. A name
 * goes through ResolveOrFail to a CDeviceLocation; opening then puts a CFileObject behind a
 * handle, which the read, write, seek and size calls look up again. Calls on names work on the
 * location's folder descriptor and leaf, or reopen the relative path beneath the root. A search
 * reads its whole folder at once into a CFindObject, and later calls step through that list. Fail
 * sets the last error and passes back the failure value, with ErrorFromErrno translating errno
 * where a system call was the cause.
 */
#include "platform/files.h"

#include "platform/atomic_file.h"
#include "platform/base/utf16.h"
#include "platform/device_root.h"
#include "platform/errors.h"
#include "platform/handle.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kNewFileMode = 0600;

// An open file. A replacing handle (CREATE_ALWAYS, TRUNCATE_EXISTING) writes into a temporary file
// beside the target and renames it over the target when the last user lets go.
class CFileObject : public CKernelObject {
public:
    // Takes over fd. The two flags record the access asked for, and ReadFile and WriteFile go by
    // them: CreateTempBeside is not told the access, so the descriptor alone would not show it.
    CFileObject(int fd, bool canRead, bool canWrite) : m_fd(fd), m_canRead(canRead), m_canWrite(canWrite) {}
    ~CFileObject() override
    {
        // In the replacing case the descriptor goes to CommitTempBeside and is not closed here.
        // The commit needs the folder too, so that is closed last.
        if (m_replacing) CommitTempBeside(m_folderFd, m_fd, m_tempName, m_leaf);
        else close(m_fd);
        if (m_folderFd >= 0) close(m_folderFd);
    }
    // Takes over folderFd as well. Call it before the object is registered, since from then on its
    // destruction commits the temporary file.
    void SetReplacing(int folderFd, std::string tempName, std::string leaf)
    {
        m_replacing = true;
        m_folderFd = folderFd;
        m_tempName = std::move(tempName);
        m_leaf = std::move(leaf);
    }

    int Fd() const { return m_fd; }
    bool CanRead() const { return m_canRead; }
    bool CanWrite() const { return m_canWrite; }

private:
    int m_fd;
    bool m_canRead;
    bool m_canWrite;
    bool m_replacing = false;
    int m_folderFd = -1;
    std::string m_tempName;
    std::string m_leaf;
};

class CFindObject : public CKernelObject {
public:
    std::vector<WIN32_FIND_DATAW> entries;
    std::size_t next = 0;
};

// missing is what ENOENT means to the caller: a missing file by default, but a missing folder
// where the call was about to create the name itself.
DWORD ErrorFromErrno(int error, DWORD missing = ERROR_FILE_NOT_FOUND)
{
    switch (error) {
    case ENOENT: return missing;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EXDEV and ELOOP (a way out of the root), EISDIR...
    }
}

template <typename TResult>
TResult Fail(DWORD error, TResult result)
{
    SetLastError(error);
    return result;
}

// A null name is caught before it becomes a string view, which would read through it. On an empty
// answer the last error is already set, so callers just return their failure value.
std::optional<CDeviceLocation> ResolveOrFail(LPCWSTR name)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    unsigned error = 0;
    auto location = CDeviceLocation::Resolve(name, &error);
    if (!location) SetLastError(error);
    return location;
}

bool IsFolder(int fd)
{
    struct stat info{};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// NORMAL stands alone, so it is given when nothing else applies: "save.dat" with mode 0600 gives
// NORMAL, while ".save" with mode 0400 gives READONLY and HIDDEN.
DWORD AttributesOf(const struct stat& info, const std::string& name)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((info.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.') attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name)
{
    // "*.*" also takes names without a dot, which the general match below would refuse.
    if (pattern == u"*.*" || pattern == u"*") return true;
    // Greedy wildcard match with one back-tracking point, the usual way.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::u16string_view::npos;
    std::size_t resume = 0;
    // star is the last asterisk seen and resume the place in the name where its run ends. On a
    // mismatch the asterisk swallows one more character and the rest is tried again: for "a*.sav"
    // and "ab.c.sav", resume goes from 1 to 4, where ".sav" fits to the end.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Access 0 also opens for reading, since POSIX has no plain mode for neither; CanRead is then
// false and ReadFile refuses.
int OpenFlags(DWORD access)
{
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    return read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
}

HANDLE Register(std::shared_ptr<CFileObject> file)
{
    HANDLE handle = RegisterHandle(std::move(file));
    return handle != nullptr ? handle : Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

// CREATE_ALWAYS and TRUNCATE_EXISTING: a new file beside, renamed over the old one at close.
HANDLE OpenReplacing(const CDeviceLocation& location, DWORD access, bool existed)
{
    // The location closes its descriptor when CreateFileW returns, while the file needs the folder
    // until its commit, hence a copy of its own.
    const int folderFd = dup(location.FolderFd());
    if (folderFd < 0) return Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
    std::string tempName;
    const int fd = CreateTempBeside(folderFd, location.Leaf(), &tempName, kNewFileMode);
    if (fd < 0) {
        const int error = errno;
        close(folderFd);
        return Fail(ErrorFromErrno(error, ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE);
    }
    auto file = std::make_shared<CFileObject>(fd, (access & GENERIC_READ) != 0, (access & GENERIC_WRITE) != 0);
    file->SetReplacing(folderFd, std::move(tempName), location.Leaf());
    HANDLE handle = Register(std::move(file));
    // The last error is information here, not a failure: CREATE_ALWAYS tells that a file was
    // there. TRUNCATE_EXISTING passes existed as false, since it requires one anyway.
    if (handle != INVALID_HANDLE_VALUE) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// O_PATH is enough for fstat and needs no read permission on the file. When the open fails errno
// still holds the reason, and callers read it.
std::optional<struct stat> StatBeneathRoot(const std::string& relative)
{
    const int fd = OpenBeneathRoot(relative, O_PATH, 0);
    if (fd < 0) return std::nullopt;
    struct stat info{};
    const bool ok = fstat(fd, &info) == 0;
    close(fd);
    if (!ok) return std::nullopt;
    return info;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE)
{
    auto location = ResolveOrFail(fileName);
    if (!location) return INVALID_HANDLE_VALUE;
    const std::string& relative = location->Relative();
    const auto existing = StatBeneathRoot(relative);
    // A folder needs both FILE_FLAG_BACKUP_SEMANTICS and OPEN_EXISTING. Its handle has neither
    // read nor write access, but its O_PATH descriptor still serves GetFileInformationByHandle.
    if (existing && S_ISDIR(existing->st_mode)) {
        if ((flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0 || creationDisposition != OPEN_EXISTING)
            return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        const int folder = OpenBeneathRoot(relative, O_PATH | O_DIRECTORY, 0);
        if (folder < 0) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
        return Register(std::make_shared<CFileObject>(folder, false, false));
    }
    if (location->Leaf().empty()) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    // errno is still the one from StatBeneathRoot, so no call that may change it can go in
    // between. ENOENT goes on, because some dispositions create the file; other causes, such as an
    // escape, end here.
    if (!existing && errno != ENOENT) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);

    const int flags = OpenFlags(desiredAccess);
    int fd = -1;
    switch (creationDisposition) {
    case CREATE_ALWAYS:
        return OpenReplacing(*location, desiredAccess, existing.has_value());
    case TRUNCATE_EXISTING:
        if (!existing) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
        return OpenReplacing(*location, desiredAccess, false);
    case CREATE_NEW:
        if (existing) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        // O_EXCL lets the kernel refuse a name that came into being after the check above.
        fd = OpenBeneathRoot(relative, flags | O_CREAT | O_EXCL, kNewFileMode);
        break;
    case OPEN_EXISTING:
        fd = OpenBeneathRoot(relative, flags, 0);
        break;
    case OPEN_ALWAYS:
        fd = OpenBeneathRoot(relative, existing ? flags : flags | O_CREAT, kNewFileMode);
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    if (fd < 0) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
    // The name may have become a folder since the first look, and a read-only open of a folder
    // succeeds.
    if (IsFolder(fd)) {
        close(fd);
        return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    HANDLE handle = Register(std::make_shared<CFileObject>(fd, (desiredAccess & GENERIC_READ) != 0,
                                                           (desiredAccess & GENERIC_WRITE) != 0));
    if (handle != INVALID_HANDLE_VALUE)
        SetLastError(existing && creationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (information == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    struct stat info{};
    if (fstat(object->Fd(), &info) != 0) return Fail(ErrorFromErrno(errno), FALSE);
    const auto size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
    const auto index = static_cast<std::uint64_t>(info.st_ino);
    information->dwFileAttributes = AttributesOf(info, std::string());
    information->dwVolumeSerialNumber = static_cast<DWORD>(info.st_dev);
    // A size of 5 GiB, 0x140000000, splits into high 1 and low 0x40000000.
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
    information->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    information->nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFF);
    return TRUE;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD bytesRead, LPVOID overlapped)
{
    if (bytesRead != nullptr) *bytesRead = 0;
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped != nullptr || (buffer == nullptr && toRead > 0)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!object->CanRead()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    DWORD total = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // read may give less than asked, so the loop goes on until the buffer is full or the file
    // ends. The end is a success with a short count: with 10 bytes left and 16 asked, the answer
    // is TRUE and 10. After a read error the count stays 0, although the file pointer may have
    // moved.
    while (total < toRead) {
        const ssize_t got = read(object->Fd(), bytes + total, toRead - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail(ERROR_READ_FAULT, FALSE);
        if (got == 0) break;
        total += static_cast<DWORD>(got);
    }
    if (bytesRead != nullptr) *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD bytesWritten, LPVOID overlapped)
{
    if (bytesWritten != nullptr) *bytesWritten = 0;
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped != nullptr || (buffer == nullptr && toWrite > 0)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!object->CanWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    DWORD total = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (total < toWrite) {
        const ssize_t put = write(object->Fd(), bytes + total, toWrite - total);
        if (put < 0 && errno == EINTR) continue;
        // Unlike a failed read, a failed write reports how much went out before it. A result of 0
        // counts as a failure too, as the loop would otherwise make no progress.
        if (put <= 0) {
            if (bytesWritten != nullptr) *bytesWritten = total;
            return Fail(ERROR_WRITE_FAULT, FALSE);
        }
        total += static_cast<DWORD>(put);
    }
    if (bytesWritten != nullptr) *bytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod)
{
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    // Without distanceHigh the distance is a signed 32-bit number. With it the two halves form one
    // signed 64-bit number: high -1 and low -10 give 0xFFFFFFFFFFFFFFF6, again -10. The low half
    // is taken as unsigned, because its sign extension would overwrite the high half.
    std::int64_t move = distance;
    if (distanceHigh != nullptr)
        move = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                         static_cast<std::uint32_t>(distance));
    // The base is read without moving the pointer, so a refused move leaves it where it was.
    std::int64_t base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = lseek(object->Fd(), 0, SEEK_CUR);
    } else if (moveMethod == FILE_END) {
        struct stat info{};
        base = fstat(object->Fd(), &info) == 0 ? info.st_size : -1;
    } else if (moveMethod != FILE_BEGIN) {
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    if (base < 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    const std::int64_t target = base + move;
    // Without distanceHigh the answer has 32 bits, and 0xFFFFFFFF is the failure value, so
    // 0xFFFFFFFE is the highest position allowed. A target past the end of the file is accepted.
    if (target < 0 || (distanceHigh == nullptr && target > 0xFFFFFFFE))
        return Fail(target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (lseek(object->Fd(), target, SEEK_SET) < 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(target >> 32);
    // With distanceHigh a low half of 0xFFFFFFFF can be a valid answer, which the caller tells
    // from a failure by the cleared last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target & 0xFFFFFFFF);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    struct stat info{};
    if (fstat(object->Fd(), &info) != 0) return Fail(ERROR_ACCESS_DENIED, INVALID_FILE_SIZE);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

BOOL SetEndOfFile(HANDLE file)
{
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    if (!object->CanWrite()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // The file pointer sets the new length: at 100, a longer file is cut to 100 bytes and a
    // shorter one is filled up with zeros.
    const off_t here = lseek(object->Fd(), 0, SEEK_CUR);
    return here >= 0 && ftruncate(object->Fd(), here) == 0 ? TRUE : Fail(ERROR_WRITE_FAULT, FALSE);
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = LookupHandleAs<CFileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // For a replacing handle this flushes the temporary file; the target keeps its old content
    // until the last user lets go.
    return fsync(object->Fd()) == 0 ? TRUE : Fail(ERROR_WRITE_FAULT, FALSE);
}

BOOL DeleteFileW(LPCWSTR fileName)
{
    auto location = ResolveOrFail(fileName);
    if (!location) return FALSE;
    if (location->Leaf().empty()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (unlinkat(location->FolderFd(), location->Leaf().c_str(), 0) != 0) return Fail(ErrorFromErrno(errno), FALSE);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingName, LPCWSTR newName)
{
    auto from = ResolveOrFail(existingName);
    if (!from) return FALSE;
    auto to = ResolveOrFail(newName);
    if (!to) return FALSE;
    if (from->Leaf().empty() || to->Leaf().empty()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    // RENAME_NOREPLACE makes the check and the rename one step: an existing target fails with
    // EEXIST, which becomes ERROR_ALREADY_EXISTS.
    if (renameat2(from->FolderFd(), from->Leaf().c_str(), to->FolderFd(), to->Leaf().c_str(), RENAME_NOREPLACE) != 0)
        return Fail(ErrorFromErrno(errno), FALSE);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES)
{
    auto location = ResolveOrFail(pathName);
    if (!location) return FALSE;
    if (location->Leaf().empty()) return Fail(ERROR_ALREADY_EXISTS, FALSE);
    if (mkdirat(location->FolderFd(), location->Leaf().c_str(), 0700) != 0)
        return Fail(ErrorFromErrno(errno, ERROR_PATH_NOT_FOUND), FALSE);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName)
{
    auto location = ResolveOrFail(pathName);
    if (!location) return FALSE;
    if (location->Leaf().empty()) return Fail(ERROR_ACCESS_DENIED, FALSE);
    if (unlinkat(location->FolderFd(), location->Leaf().c_str(), AT_REMOVEDIR) != 0)
        return Fail(ErrorFromErrno(errno), FALSE);
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    auto location = ResolveOrFail(fileName);
    if (!location) return INVALID_FILE_ATTRIBUTES;
    const auto info = StatBeneathRoot(location->Relative());
    if (!info) return Fail(ErrorFromErrno(errno), INVALID_FILE_ATTRIBUTES);
    return AttributesOf(*info, location->Leaf());
}

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData)
{
    if (findData == nullptr) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    auto location = ResolveOrFail(fileName);
    if (!location) return INVALID_HANDLE_VALUE;
    // The last component is the pattern: "\Temp\*.sav" lists "Temp" for "*.sav". Without a slash
    // in the relative path it is the root that is listed, and folder is empty.
    const std::u16string pattern = Utf8ToUtf16(location->Leaf());
    const std::size_t slash = location->Relative().rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : location->Relative().substr(0, slash);

    // The location's descriptor is O_PATH and cannot be listed, so the folder is opened again for
    // reading.
    const int listFd = openat(location->FolderFd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    DIR* listing = fdopendir(listFd);
    if (listing == nullptr) {
        // fdopendir takes the descriptor over on success alone; from there on closedir closes it.
        close(listFd);
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    }
    auto search = std::make_shared<CFindObject>();
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // SplitDevicePath refuses the system folder, so a listing of the root hides it too.
        if (folder.empty() && name == kSystemFolderName) continue;
        const std::u16string wide = Utf8ToUtf16(name);
        // The name field needs room for the terminating null, so a name of MAX_PATH units or more
        // is left out rather than cut.
        if (wide.size() >= MAX_PATH || !MatchesPattern(pattern, wide)) continue;
        // Stat through the root, so a link that leads out is left out of the listing.
        const auto info = StatBeneathRoot(folder.empty() ? name : folder + "/" + name);
        if (!info) continue;
        WIN32_FIND_DATAW data;
        data.dwFileAttributes = AttributesOf(*info, name);
        const auto size = S_ISDIR(info->st_mode) ? 0 : static_cast<std::uint64_t>(info->st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFF);
        std::copy(wide.begin(), wide.end(), data.cFileName);
        search->entries.push_back(data);
    }
    closedir(listing);
    if (search->entries.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    // Byte order of the names, so a listing reads the same on every run.
    std::sort(search->entries.begin(), search->entries.end(), [](const auto& a, const auto& b) {
        return std::u16string_view(a.cFileName) < std::u16string_view(b.cFileName);
    });
    *findData = search->entries[0];
    search->next = 1;
    HANDLE handle = RegisterHandle(std::move(search));
    return handle != nullptr ? handle : Fail(ERROR_NOT_ENOUGH_MEMORY, INVALID_HANDLE_VALUE);
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData)
{
    auto search = LookupHandleAs<CFindObject>(findFile);
    if (!search || findData == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
    // The list dates from FindFirstFileW, so files made or removed since do not show. At the end
    // the index stays put, and further calls fail the same way.
    if (search->next >= search->entries.size()) return Fail(ERROR_NO_MORE_FILES, FALSE);
    *findData = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE findFile)
{
    // Checks the kind first, so a file handle passed by mistake stays open.
    if (!LookupHandleAs<CFindObject>(findFile)) return Fail(ERROR_INVALID_HANDLE, FALSE);
    return CloseHandle(findFile);
}
