/*
 * Replaces a file by writing the new content to a temporary file in the same folder, flushing it
 * and renaming it over the old one. WriteBeside runs the sequence: create, write, then commit or
 * discard. Commit and discard both close the descriptor they are given, so a caller must not use
 * it afterwards. Temporary names carry the writer's process id, by which RemoveStaleTempFiles
 * tells leftovers of ended processes from files still being written.
 */
#include "platform/atomic_file.h"

#include "platform/device_root.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps names apart between threads of one process; the process id does so between processes.
std::atomic<unsigned> s_tempCounter{0};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    // write may take fewer bytes than offered: if 4096 of 5000 go out, the next round offers the
    // other 904. A result of zero counts as failure, or the loop could spin.
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool FlushFolder(int folderFd)
{
    // The folder descriptor may be an O_PATH one, as WriteFileAtomically opens it, and fsync
    // refuses those; opening "." gives one it accepts.
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = fsync(fd) == 0;
    close(fd);
    return flushed;
}

bool WriteBeside(int folderFd, const std::string& leaf, std::span<const std::uint8_t> bytes, unsigned mode)
{
    std::string tempName;
    const int fd = CreateTempBeside(folderFd, leaf, &tempName, mode);
    if (fd < 0) return false;
    if (!WriteAll(fd, bytes)) {
        DiscardTempBeside(folderFd, fd, tempName);
        return false;
    }
    return CommitTempBeside(folderFd, fd, tempName, leaf);
}

// For the leaf "a.dat", process 812 and counter 3 the full name is ".a.dat.tmp-812-3".
std::string TempPrefix(const std::string& leaf) { return "." + leaf + ".tmp-"; }

// The writer's process id in a temporary name ("<prefix><pid>-<counter>"), or 0 when it is not one.
pid_t WriterOf(const std::string& name, const std::string& prefix)
{
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    // Zero and negative ids are refused because kill would take them as process groups.
    if (pid <= 0 || end == nullptr || *end != '-') return 0;
    return static_cast<pid_t>(pid);
}

// Signal 0 delivers nothing and only checks the process; EPERM means it exists but may not be
// signalled.
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

int RemoveStaleTempFiles(int folderFd, const std::string& leaf)
{
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return 0;
    DIR* folder = fdopendir(listFd);
    if (folder == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds; after that closedir closes
        // it.
        close(listFd);
        return 0;
    }
    const std::string prefix = TempPrefix(leaf);
    int removed = 0;
    while (const dirent* entry = readdir(folder)) {
        const pid_t writer = WriterOf(entry->d_name, prefix);
        // Files of this process are skipped too: another thread may be writing one.
        if (writer == 0 || writer == getpid() || ProcessRuns(writer)) continue;
        if (unlinkat(dirfd(folder), entry->d_name, 0) == 0) ++removed;
    }
    closedir(folder);
    return removed;
}

int CreateTempBeside(int folderFd, const std::string& leaf, std::string* tempName, unsigned mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempName = TempPrefix(leaf) + std::to_string(getpid()) + "-" + std::to_string(s_tempCounter++);
        const int fd = openat(folderFd, tempName->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // Only a name already taken is worth another try with the next counter; other errors
        // return at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// False does not prove the old file is still there: when just the folder flush fails, the rename
// has already happened.
bool CommitTempBeside(int folderFd, int fd, const std::string& tempName, const std::string& leaf)
{
    // The content must reach the disk before the rename, or a power loss could leave the final
    // name on an incomplete file.
    if (fsync(fd) != 0) {
        DiscardTempBeside(folderFd, fd, tempName);
        return false;
    }
    close(fd);
    if (renameat(folderFd, tempName.c_str(), folderFd, leaf.c_str()) != 0) {
        unlinkat(folderFd, tempName.c_str(), 0);
        return false;
    }
    // The rename itself reaches the disk only with the folder.
    return FlushFolder(folderFd);
}

void DiscardTempBeside(int folderFd, int fd, const std::string& tempName)
{
    close(fd);
    unlinkat(folderFd, tempName.c_str(), 0);
}

bool WriteFileAtomically(const std::string& hostPath, std::span<const std::uint8_t> bytes, unsigned mode)
{
    const std::size_t slash = hostPath.rfind('/');
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" uses the current
    // folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    const int folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    const bool written = WriteBeside(folderFd, leaf, bytes, mode);
    close(folderFd);
    return written;
}

int RemoveStaleDeviceTempFiles(std::u16string_view devicePath)
{
    unsigned error = 0;
    auto location = CDeviceLocation::Resolve(devicePath, &error);
    if (!location || location->Leaf().empty()) return 0;
    return RemoveStaleTempFiles(location->FolderFd(), location->Leaf());
}

bool WriteDeviceFileAtomically(std::u16string_view devicePath, std::span<const std::uint8_t> bytes)
{
    unsigned error = 0;
    auto location = CDeviceLocation::Resolve(devicePath, &error);
    if (!location || location->Leaf().empty()) return false;
    // Mode 0600 lets only the owner read and write the file.
    return WriteBeside(location->FolderFd(), location->Leaf(), bytes, 0600);
}
