// kuvo-install: the stand-in for the handheld's installer, which the game starts with the
// downloaded update (an argument list, never a shell command line).
//
//   kuvo-install <package>      install a package given by its device path ("\Temp\Kuvo.cab")
//   kuvo-install --uninstall    remove the installed copy
//
// A package is an update package (platform/update_package.md): the installation file with an
// Ed25519 signature in front of it. Nothing of it is used, and no hook runs, unless the signature
// is the trusted key's (the setting KUVO_UPDATE_KEY, or the built-in release key).
// Around the work it calls the setup hooks of libTovrin.so, found beside this program: a hook
// that answers 1 cancels. The installed copy (the package's installation file) lives in the device
// folder "\Program Files\Kuvo", with a marker that tells a later installation that a previous
// copy exists.
// Exit codes: 0 done, 1 cancelled by the setup hooks, 2 wrong use or a failed step, 3 a package
// refused for its signature.

#include "platform/atomic_file.h"
#include "platform/base/utf16.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/update_package.h"
#include "setup/setup_hooks.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kDone = 0;
constexpr int kCancelled = 1;
constexpr int kFailed = 2;
constexpr int kRefused = 3;

constexpr char16_t kProgramFolder[] = u"\\Program Files";
constexpr char16_t kInstallFolder[] = u"\\Program Files\\Kuvo";
constexpr char16_t kMarker[] = u"\\Program Files\\Kuvo\\installed";

struct CHooks {
    void* library = nullptr;
    InstallInitHook installInit = nullptr;
    InstallExitHook installExit = nullptr;
    UninstallInitHook uninstallInit = nullptr;
    UninstallExitHook uninstallExit = nullptr;
};

std::string OwnFolder()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/'));
}

std::optional<CHooks> LoadHooks()
{
    const std::string path = OwnFolder() + "/libTovrin.so";
    CHooks hooks;
    hooks.library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (hooks.library == nullptr) {
        std::fprintf(stderr, "kuvo-install: cannot load %s: %s\n", path.c_str(), dlerror());
        return std::nullopt;
    }
    hooks.installInit = reinterpret_cast<InstallInitHook>(dlsym(hooks.library, "Install_Init"));
    hooks.installExit = reinterpret_cast<InstallExitHook>(dlsym(hooks.library, "Install_Exit"));
    hooks.uninstallInit = reinterpret_cast<UninstallInitHook>(dlsym(hooks.library, "Uninstall_Init"));
    hooks.uninstallExit = reinterpret_cast<UninstallExitHook>(dlsym(hooks.library, "Uninstall_Exit"));
    if (!hooks.installInit || !hooks.installExit || !hooks.uninstallInit || !hooks.uninstallExit) {
        std::fprintf(stderr, "kuvo-install: %s lacks a setup hook\n", path.c_str());
        dlclose(hooks.library);
        return std::nullopt;
    }
    return hooks;
}

std::optional<std::vector<std::uint8_t>> ReadDeviceFile(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return bytes;
}

std::u16string LeafName(const std::u16string& path)
{
    const std::size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// The signed package's installation file, or the exit code that refuses it.
int ReadSignedPackage(const std::u16string& package, std::vector<std::uint8_t>* payload)
{
    const std::u16string leaf = LeafName(package);
    if (leaf.empty() || leaf == u"installed") {
        std::fprintf(stderr, "kuvo-install: not a package name: %s\n", Utf16ToUtf8(package).c_str());
        return kFailed;
    }
    const auto bytes = ReadDeviceFile(package);
    if (!bytes) {
        std::fprintf(stderr, "kuvo-install: cannot read the package %s\n", Utf16ToUtf8(package).c_str());
        return kFailed;
    }
    const EPackageCheck check = CheckUpdatePackage(*bytes);
    if (check != EPackageCheck::Signed) {
        std::fprintf(stderr, "kuvo-install: refused %s: %s; nothing was installed\n", Utf16ToUtf8(package).c_str(),
                     DescribePackageCheck(check));
        return kRefused;
    }
    const std::span<const std::uint8_t> file = UpdatePackagePayload(*bytes);
    payload->assign(file.begin(), file.end());
    return kDone;
}

int Install(const CHooks& hooks, const std::u16string& package, const std::vector<std::uint8_t>& payload)
{
    const std::u16string leaf = LeafName(package);
    const BOOL previouslyInstalled = GetFileAttributesW(kMarker) != INVALID_FILE_ATTRIBUTES;
    if (hooks.installInit(nullptr, TRUE, previouslyInstalled, kInstallFolder) != 0) {
        std::fprintf(stderr, "kuvo-install: cancelled by the setup hook\n");
        return kCancelled;
    }
    CreateDirectoryW(kProgramFolder, nullptr);
    CreateDirectoryW(kInstallFolder, nullptr);
    const std::u16string target = std::u16string(kInstallFolder) + u"\\" + leaf;
    const std::string name = Utf16ToUtf8(leaf);
    const bool installed = WriteDeviceFileAtomically(target, payload) &&
                           WriteDeviceFileAtomically(kMarker, std::vector<std::uint8_t>(name.begin(), name.end()));
    hooks.installExit(nullptr, kInstallFolder, 0, installed ? 0 : 1, 0, 0, 0);
    if (!installed) {
        std::fprintf(stderr, "kuvo-install: cannot write %s\n", Utf16ToUtf8(target).c_str());
        return kFailed;
    }
    std::printf("kuvo-install: installed %s\n", name.c_str());
    return kDone;
}

int Uninstall(const CHooks& hooks)
{
    if (hooks.uninstallInit(nullptr, kInstallFolder) != 0) {
        std::fprintf(stderr, "kuvo-install: cancelled by the setup hook\n");
        return kCancelled;
    }
    // Remove what an installation put there: the files of the install folder, then the folder.
    const std::u16string pattern = std::u16string(kInstallFolder) + u"\\*.*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                DeleteFileW((std::u16string(kInstallFolder) + u"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(kInstallFolder);
    hooks.uninstallExit(nullptr);
    std::printf("kuvo-install: removed\n");
    return kDone;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: kuvo-install <package device path> | kuvo-install --uninstall\n");
        return kFailed;
    }
    const bool uninstall = std::strcmp(argv[1], "--uninstall") == 0;
    // The package is checked before anything runs, the setup hooks included.
    std::vector<std::uint8_t> payload;
    const std::u16string package = uninstall ? std::u16string() : Utf8ToUtf16(argv[1]);
    if (!uninstall) {
        if (const int refused = ReadSignedPackage(package, &payload); refused != kDone) return refused;
    }
    const auto hooks = LoadHooks();
    if (!hooks) return kFailed;
    const int result = uninstall ? Uninstall(*hooks) : Install(*hooks, package, payload);
    dlclose(hooks->library);
    return result;
}
