// The handheld's file system lives in one folder of the host, the device root:
// $KUVO_DEVICE_ROOT, else $XDG_DATA_HOME/kuvo/device, else ~/.local/share/kuvo/device.
// A device path ("\My Documents\x", '/' accepted too) names a place below it. A name that would
// leave the root is refused: ".." anywhere, and links that point outside (every open is resolved
// beneath the root by the kernel). The folder ".kuvo" at the top holds the platform's own data
// (registry, device key) and is out of reach of device paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The top-level folder of the root that holds the platform's own files.
inline constexpr char kSystemFolderName[] = ".kuvo";

// The root folder on the host (not created).
std::string DeviceRootPath();
// Creates the root with its standard folders ("My Documents", "Temp") and the system folder when
// missing; answers the root's path, or nothing when it cannot be made.
std::optional<std::string> EnsureDeviceRoot();
// The host path of the platform's system folder (made by EnsureDeviceRoot).
std::string DeviceSystemFolder();

// The components of a device path below the root ("." and empty parts dropped), or nothing when
// the path is refused. The root itself is an empty list.
std::optional<std::vector<std::string>> SplitDevicePath(std::u16string_view devicePath);

// A device path resolved to a folder opened beneath the root and the last component's name.
class CDeviceLocation {
public:
    CDeviceLocation() = default;
    CDeviceLocation(int folderFd, std::string leaf, std::string relative);
    ~CDeviceLocation();
    CDeviceLocation(CDeviceLocation&& other) noexcept;
    CDeviceLocation& operator=(CDeviceLocation&& other) noexcept;

    // Opens (and resolves) a device path. On failure answers nothing with *error set to the
    // handheld's code (ERROR_INVALID_NAME for a refused name, ERROR_PATH_NOT_FOUND for a missing or
    // escaping folder).
    static std::optional<CDeviceLocation> Resolve(std::u16string_view devicePath, unsigned* error);

    int FolderFd() const { return m_folderFd; }        // The containing folder, opened as a path.
    const std::string& Leaf() const { return m_leaf; }  // Empty for the root itself.
    const std::string& Relative() const { return m_relative; }  // From the root, '/'-separated.

private:
    int m_folderFd = -1;
    std::string m_leaf;
    std::string m_relative;
};

// Opens a path relative to the root folder, refusing any resolution that leaves it (links
// included). Answers the descriptor, or -1 with errno set (EXDEV for an escape).
int OpenBeneathRoot(const std::string& relative, int flags, unsigned mode);
