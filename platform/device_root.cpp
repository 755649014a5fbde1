/*
 * Turns device paths into descriptors and names confined to the device root on the host.
 * CDeviceLocation::Resolve drives it: SplitDevicePath rejects forbidden components,
 * EnsureDeviceRoot makes the standard folders, and OpenBeneathRoot opens the containing folder,
 * leaving the last component as a name that need not exist yet. The root's path is worked out from
 * the environment again at each use, so nothing is cached between calls. OpenBeneathRoot reports
 * failures in errno, which is why errno is saved around close.
 */
#include "platform/device_root.h"

#include "platform/base/utf16.h"
#include "platform/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const kStandardFolders[] = {"My Documents", "Temp", kSystemFolderName};

std::string Join(const std::vector<std::string>& parts, std::size_t count)
{
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) joined.push_back('/');
        joined += parts[i];
    }
    return joined;
}

bool MakeFolders(const std::string& path)
{
    // Every missing folder on the way, private to the user like the rest of the device's data.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        // For "/a/b" the prefixes are "/a" and then the whole path; the search starts at 1 so that
        // a leading slash gives no empty prefix.
        const std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST also comes back for a plain file of that name, so the end result has to be checked.
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Without openat2 (older kernels, filtered system calls): walk one component at a time and refuse
// every link, which is stricter than needed but never lets a name out.
int OpenByWalking(int rootFd, const std::string& relative, int flags, unsigned mode)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        const std::string part = relative.substr(start, slash - start);
        // Sets the errno that openat2 gives for an escape, so callers see the same failure either
        // way.
        if (part == "..") {
            errno = EXDEV;
            return -1;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        start = slash + 1;
    }
    if (parts.empty()) return openat(rootFd, ".", flags | O_CLOEXEC);
    int current = dup(rootFd);
    for (std::size_t i = 0; i + 1 < parts.size() && current >= 0; ++i) {
        const int next = openat(current, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close may overwrite errno, so the outcome of openat is carried past it. A failure leaves
        // current at -1, which ends the loop.
        const int saved = errno;
        close(current);
        errno = saved;
        current = next;
    }
    if (current < 0) return -1;
    const int fd = openat(current, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    const int saved = errno;
    close(current);
    errno = saved;
    return fd;
}

}  // namespace

std::string DeviceRootPath()
{
    if (const char* root = std::getenv("KUVO_DEVICE_ROOT"); root != nullptr && root[0] != 0) return root;
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME is used.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::string(data) + "/kuvo/device";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/kuvo/device";
}

std::optional<std::string> EnsureDeviceRoot()
{
    const std::string root = DeviceRootPath();
    if (!MakeFolders(root)) return std::nullopt;
    for (const char* folder : kStandardFolders) {
        const std::string path = root + "/" + folder;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    }
    return root;
}

std::string DeviceSystemFolder()
{
    return DeviceRootPath() + "/" + kSystemFolderName;
}

std::optional<std::vector<std::string>> SplitDevicePath(std::u16string_view devicePath)
{
    const std::string path = Utf16ToUtf8(devicePath);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." || part.find('\0') != std::string::npos) return std::nullopt;
        // The system folder is barred at the top level alone: "\.kuvo" and "\.\.kuvo" are refused,
        // while "\Temp\.kuvo" passes because parts already holds "Temp".
        if (parts.empty() && part == kSystemFolderName) return std::nullopt;
        parts.push_back(part);
    }
    return parts;
}

CDeviceLocation::CDeviceLocation(int folderFd, std::string leaf, std::string relative)
    : m_folderFd(folderFd), m_leaf(std::move(leaf)), m_relative(std::move(relative))
{
}

CDeviceLocation::~CDeviceLocation()
{
    if (m_folderFd >= 0) close(m_folderFd);
}

// The -1 left in the source keeps its destructor from closing the descriptor that now belongs
// here.
CDeviceLocation::CDeviceLocation(CDeviceLocation&& other) noexcept
    : m_folderFd(std::exchange(other.m_folderFd, -1)), m_leaf(std::move(other.m_leaf)),
      m_relative(std::move(other.m_relative))
{
}

CDeviceLocation& CDeviceLocation::operator=(CDeviceLocation&& other) noexcept
{
    if (this != &other) {
        if (m_folderFd >= 0) close(m_folderFd);
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_leaf = std::move(other.m_leaf);
        m_relative = std::move(other.m_relative);
    }
    return *this;
}

std::optional<CDeviceLocation> CDeviceLocation::Resolve(std::u16string_view devicePath, unsigned* error)
{
    const auto parts = SplitDevicePath(devicePath);
    if (!parts) {
        *error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    if (!EnsureDeviceRoot()) {
        *error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    // For "\My Documents\x" the folder is "My Documents", the leaf "x" and the relative path "My
    // Documents/x". The root has no parts, so the root folder itself is opened and the leaf is
    // empty.
    const std::size_t folderParts = parts->empty() ? 0 : parts->size() - 1;
    const int folderFd = OpenBeneathRoot(Join(*parts, folderParts), O_PATH | O_DIRECTORY, 0);
    if (folderFd < 0) {
        *error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    return CDeviceLocation(folderFd, parts->empty() ? std::string() : parts->back(), Join(*parts, parts->size()));
}

int OpenBeneathRoot(const std::string& relative, int flags, unsigned mode)
{
    const std::string root = DeviceRootPath();
    const int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) return -1;
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // openat2 rejects a nonzero mode unless a file may be created.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const char* name = relative.empty() ? "." : relative.c_str();
    int fd = static_cast<int>(syscall(SYS_openat2, rootFd, name, &how, sizeof how));
    // ENOSYS means the kernel lacks the call, and EPERM is what a system call filter may answer.
    // An escape comes back as EXDEV and is not tried again.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) fd = OpenByWalking(rootFd, relative, flags, mode);
    const int saved = errno;
    close(rootFd);
    errno = saved;
    return fd;
}
