/*
 * Tests the Win32-style file calls on a device root that maps to a host folder. The helpers work
 * on two sides: Open, Write and List go through the device calls, while ReadHost and WriteHost
 * touch the host files directly, so a test can set up or verify what the calls really did. Apart
 * from the pure path test, each test first makes its own CDeviceRootEnv. Tests that place host
 * files inside the root call EnsureDeviceRoot before that, so that the standard folders exist.
 */
#include "platform/files.h"

#include "platform/atomic_file.h"
#include "platform/device_root.h"
#include "platform/errors.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Reads past the platform layer. A file that cannot be opened gives an empty string, the same as
// an empty file.
std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteHost(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Opens without sharing and without the flag for folders, so a folder path fails here; Identity
// below passes the flag that admits one.
HANDLE Open(const char16_t* path, DWORD access, DWORD disposition)
{
    return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A short write counts as a failure, even when WriteFile reports success.
bool Write(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

// Gives the names in the order the search returns them. An empty result means that the first call
// found nothing or failed; once a search has begun, it must end with ERROR_NO_MORE_FILES and its
// handle must close.
std::vector<std::u16string> List(const char16_t* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(data.cFileName);
    while (FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

}  // namespace

TEST(DevicePaths, SplitsBelowTheRootAndRefusesWaysOut)
{
    using Parts = std::vector<std::string>;
    struct Case { const char* name; std::u16string path; std::optional<Parts> expected; };
    const Case cases[] = {
        {"device path", u"\\My Documents\\x.bmp", Parts{"My Documents", "x.bmp"}},
        {"slashes, doubled and dot parts", u"/a//b/./c", Parts{"a", "b", "c"}},
        {"the root", u"\\", Parts{}},
        {"no leading separator", u"Temp\\f", Parts{"Temp", "f"}},
        {"parent at the start", u"\\..\\etc\\passwd", std::nullopt},
        {"parent in the middle", u"\\My Documents\\..\\..\\x", std::nullopt},
        {"parent with slashes", u"a/../b", std::nullopt},
        {"the platform's own folder", u"\\.kuvo\\registry", std::nullopt},
        {"a deeper folder of that name is fine", u"\\Temp\\.kuvo", Parts{"Temp", ".kuvo"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // An empty optional means refused, while an empty list of parts means the root itself, so
        // the two must stay apart.
        EXPECT_EQ(SplitDevicePath(row.path), row.expected);
    }
}

TEST(DeviceFiles, RefusedNamesNeverTouchTheHost)
{
    CDeviceRootEnv env;
    // The file lies outside the device root, and the two links below lead out to its folder and to
    // the file itself.
    WriteHost(env.Outside() + "/secret", "outside");
    ASSERT_TRUE(EnsureDeviceRoot());
    ASSERT_EQ(symlink(env.Outside().c_str(), (env.Root() + "/My Documents/out").c_str()), 0);
    ASSERT_EQ(symlink((env.Outside() + "/secret").c_str(), (env.Root() + "/Temp/secret").c_str()), 0);

    struct Case { const char* name; const char16_t* path; DWORD disposition; };
    const Case cases[] = {
        {"parent folder", u"\\..\\secret", OPEN_EXISTING},
        {"link to a folder outside", u"\\My Documents\\out\\secret", OPEN_EXISTING},
        {"create through a link outside", u"\\My Documents\\out\\new", CREATE_ALWAYS},
        {"link to a file outside", u"\\Temp\\secret", OPEN_EXISTING},
        {"registry folder", u"\\.kuvo\\registry", OPEN_ALWAYS},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Open(row.path, GENERIC_READ | GENERIC_WRITE, row.disposition), INVALID_HANDLE_VALUE);
    }
    EXPECT_FALSE(DeleteFileW(u"\\My Documents\\out\\secret"));
    EXPECT_TRUE(List(u"\\My Documents\\out\\*.*").empty());
    EXPECT_EQ(ReadHost(env.Outside() + "/secret"), "outside");
    // The refused create through the link must not leave a file behind either.
    EXPECT_EQ(access((env.Outside() + "/new").c_str(), F_OK), -1);
}

TEST(DeviceFiles, OpenDispositionsAnswerLikeTheHandheld)
{
    CDeviceRootEnv env;
    // Clears the last error, so the code checked next comes from the failed open.
    SetLastError(0);
    EXPECT_EQ(Open(u"\\Temp\\missing", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Open(u"\\No folder\\f", GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    HANDLE created = Open(u"\\Temp\\f", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS succeeds in both cases; the last error tells a new file from one that was there,
    // so it is read before another file call can change it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(created));
    HANDLE reopened = Open(u"\\Temp\\f", GENERIC_WRITE, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(reopened);
    EXPECT_EQ(Open(u"\\Temp\\f", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Open(u"\\Temp", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE) << "a folder is no file";
    EXPECT_FALSE(CloseHandle(reopened)) << "a closed handle is refused";
}

TEST(DeviceFiles, ReadWriteAndMoveThePointer)
{
    CDeviceRootEnv env;
    HANDLE file = Open(u"\\Temp\\ten", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(file, "0123456789"));
    EXPECT_EQ(GetFileSize(file, nullptr), 10u);

    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[12] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 12, &read, nullptr));
    // From offset 4 of ten bytes, 6 remain, although 12 were asked for.
    EXPECT_EQ(read, 6u) << "a read near the end answers what is there";
    EXPECT_EQ(std::string(buffer, read), "456789");
    EXPECT_TRUE(ReadFile(file, buffer, 12, &read, nullptr));
    EXPECT_EQ(read, 0u) << "at the end: success with nothing read";

    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
    // From 7, moving back 8 would give -1.
    EXPECT_EQ(SetFilePointer(file, -8, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 7u) << "a refused move leaves the pointer";
    // Cuts the file at the pointer, which is still 7, so 0123456 remains.
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadHost(env.Root() + "/Temp/ten"), "0123456");

    HANDLE readOnly = Open(u"\\Temp\\ten", GENERIC_READ, OPEN_EXISTING);
    EXPECT_FALSE(Write(readOnly, "x"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(readOnly);
}

TEST(DeviceFiles, CreateAlwaysReplacesOnlyWhenClosed)
{
    CDeviceRootEnv env;
    ASSERT_TRUE(EnsureDeviceRoot());
    const std::string host = env.Root() + "/My Documents/Kuvoavatar.storage";
    WriteHost(host, "old content");

    HANDLE file = Open(u"\\My Documents\\Kuvoavatar.storage", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(Write(file, "new"));
    // The new bytes are not yet under the final name; closing the handle puts them there.
    EXPECT_EQ(ReadHost(host), "old content") << "readers see the old file while the new one is written";
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadHost(host), "new");
    // The listing includes names with a leading dot, so a leftover helper file in this folder
    // would show up.
    EXPECT_EQ(List(u"\\My Documents\\*.*"), (std::vector<std::u16string>{u"Kuvoavatar.storage"}))
        << "no temporary file is left";

    // A writer that dies before closing leaves the old file whole.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child does not call CloseHandle, and _exit skips destructors and exit handlers, so
        // nothing finishes the replacement on its way out.
        HANDLE dying = Open(u"\\My Documents\\Kuvoavatar.storage", GENERIC_WRITE, CREATE_ALWAYS);
        Write(dying, "torn");
        _exit(0);
    }
    // Wait until the child is gone, or the check could run before it has written anything.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(ReadHost(host), "new");
}

TEST(DeviceFiles, FolderCalls)
{
    CDeviceRootEnv env;
    EXPECT_TRUE(CreateDirectoryW(u"\\My Documents\\Pics", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\My Documents\\Pics", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Pics"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\none"), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(WriteDeviceFileAtomically(u"\\Temp\\a", std::vector<std::uint8_t>{'a'}));
    ASSERT_TRUE(WriteDeviceFileAtomically(u"\\Temp\\b", std::vector<std::uint8_t>{'b'}));
    EXPECT_FALSE(MoveFileW(u"\\Temp\\a", u"\\Temp\\b")) << "an existing target is not replaced";
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileW(u"\\Temp\\a", u"\\My Documents\\Pics\\a"));
    EXPECT_EQ(ReadHost(env.Root() + "/My Documents/Pics/a"), "a");
    EXPECT_TRUE(DeleteFileW(u"\\My Documents\\Pics\\a"));
    EXPECT_FALSE(DeleteFileW(u"\\My Documents\\Pics\\a"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryW(u"\\My Documents\\Pics"));
}

TEST(DeviceFiles, FindListsMatchingNamesInOrder)
{
    CDeviceRootEnv env;
    ASSERT_TRUE(EnsureDeviceRoot());
    for (const char* name : {"b.JPG", "a.bmp", ".hidden.bmp", "notes.txt"})
        WriteHost(env.Root() + "/My Documents/" + name, "x");
    ASSERT_TRUE(CreateDirectoryW(u"\\My Documents\\Sub", nullptr));

    // Names come back sorted by character code: the dot (0x2E) precedes capital S (0x53), which
    // precedes the small letters.
    EXPECT_EQ(List(u"\\My Documents\\*.*"),
              (std::vector<std::u16string>{u".hidden.bmp", u"Sub", u"a.bmp", u"b.JPG", u"notes.txt"}));
    // Matching ignores case in both directions: *.BMP finds a.bmp, and ?.jpg finds b.JPG, where ?
    // stands for one character.
    EXPECT_EQ(List(u"\\My Documents\\*.BMP"), (std::vector<std::u16string>{u".hidden.bmp", u"a.bmp"}));
    EXPECT_EQ(List(u"\\My Documents\\?.jpg"), (std::vector<std::u16string>{u"b.JPG"}));
    EXPECT_EQ(List(u"\\*.*"), (std::vector<std::u16string>{u"My Documents", u"Temp"})) << "the system folder is not listed";

    WIN32_FIND_DATAW data;
    ASSERT_NE(FindFirstFileW(u"\\My Documents\\.hidden.bmp", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
    // A known folder without a match and a missing folder both fail, but with different errors.
    EXPECT_EQ(FindFirstFileW(u"\\My Documents\\*.png", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(u"\\Nowhere\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

namespace {

// The volume and index of what a device path leads to, or nothing when it cannot be opened.
std::optional<std::pair<DWORD, std::uint64_t>> Identity(const char16_t* path)
{
    // Access 0 asks for no reading or writing, just for the information;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder open.
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const BOOL known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known) return std::nullopt;
    // The index comes as two 32-bit halves. The high half is widened to 64 bits before the shift,
    // since shifting a 32-bit value by 32 is undefined. An index of 0x100000002 arrives as high 1
    // and low 2.
    return std::make_pair(information.dwVolumeSerialNumber,
                          (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow);
}

}  // namespace

TEST(DeviceFiles, FoldersOpenForTheirIdentityOnlyAndLinksShareIt)
{
    CDeviceRootEnv env;
    ASSERT_TRUE(EnsureDeviceRoot());
    const std::string documents = env.Root() + "/My Documents";
    std::filesystem::create_directory(documents + "/a");
    // The link target is relative, so it resolves from the folder that holds the link.
    std::filesystem::create_directory_symlink("a", documents + "/link");
    std::filesystem::create_directory_symlink(env.Outside(), documents + "/out");

    // Without the flag, or to be made, a folder does not open.
    EXPECT_EQ(Open(u"\\My Documents\\a", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileW(u"\\My Documents\\a", 0, 0, nullptr, OPEN_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
              INVALID_HANDLE_VALUE);
    // With it, a folder opens, reads nothing, and tells who it is: the same through a link.
    HANDLE folder =
        CreateFileW(u"\\My Documents\\a", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    char byte = 0;
    DWORD read = 0;
    // The folder was opened with GENERIC_READ, yet reading content from it must fail.
    EXPECT_FALSE(ReadFile(folder, &byte, 1, &read, nullptr));
    CloseHandle(folder);
    // Checked first, because two empty optionals would compare equal and the next line would pass
    // without proving anything.
    ASSERT_TRUE(Identity(u"\\My Documents\\a").has_value());
    EXPECT_EQ(Identity(u"\\My Documents\\link"), Identity(u"\\My Documents\\a"));
    // Different folders must differ, or a constant identity would pass the check above.
    EXPECT_NE(Identity(u"\\My Documents"), Identity(u"\\My Documents\\a"));
    // A link out of the root leads nowhere.
    EXPECT_EQ(Identity(u"\\My Documents\\out"), std::nullopt);
}
