/*
 * Exercises the registry calls against a file in a device root that each test sets up for itself.
 * The helpers wrap creating, setting and querying, and the tests then go from plain use to several
 * processes sharing the file: concurrent writers, killed writers, changes made elsewhere and a
 * root that cannot be written. Child processes are made with fork and leave through _exit or a
 * kill, and the parent waits for each before it judges what is stored.
 */
#include "platform/registry.h"

#include "platform/device_root.h"
#include "platform/errors.h"
#include "tests/platform/support/device_root_env.h"
#include "tests/platform/support/read_only_folder.h"
#include "tests/platform/support/read_only_mount.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds a character outside ASCII, so the tests that use it also cover such names in key paths.
constexpr char16_t kGameKey[] = u"Software\\Velnor\u2122\\Kuvo";

// Opens the key if it exists already. A failure is reported here but does not stop the test, and
// the handle is then whatever the call left, null at first. The caller closes it.
HKEY CreateKey(HKEY root, const char16_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
}

// Hands back the result code unchecked, since some tests expect a refusal and the endless writers
// ignore it.
LONG Set(HKEY key, const char16_t* name, DWORD type, const std::vector<std::uint8_t>& bytes)
{
    return RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The value's type and bytes, or nothing when the query fails.
std::optional<std::pair<DWORD, std::vector<std::uint8_t>>> Get(HKEY key, const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns type and size; the second fetches the bytes.
    // For an empty value data() may be null, which makes the second call another size query that
    // still succeeds.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) return std::nullopt;
    return std::make_pair(type, bytes);
}

std::vector<std::uint8_t> Filled(std::size_t size, std::uint8_t byte)
{
    return std::vector<std::uint8_t>(size, byte);
}

}  // namespace

TEST(Registry, KeysAreCreatedWithTheirParentsAndFoundWithoutCase)
{
    CDeviceRootEnv env;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, 0, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);

    DWORD disposition = 0;
    HKEY created = CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Velnor\u2122\\Kuvo\\TM", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // The same path with a leading backslash and other letter case must lead to the existing key.
    HKEY again = CreateKey(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\velnor\u2122\\kuvo\\tm", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, 0, &key), ERROR_SUCCESS) << "the parent was made too";
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kGameKey, 0, 0, &other), ERROR_FILE_NOT_FOUND) << "roots are apart";

    ASSERT_EQ(Set(created, u"Port", REG_SZ, {'8', 0, '0', 0, '0', 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_TRUE(Get(again, u"PORT").has_value()) << "value names ignore case too";

    // Two of these handles name the same key; each was opened on its own and is closed on its own.
    for (HKEY open : {created, again, key}) EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Get(key, u"Port"), std::nullopt) << "a closed key is refused";
    // The predefined roots accept a close, unlike the handle closed twice above.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST(Registry, ValuesKeepTheirTypeAndBytes)
{
    CDeviceRootEnv env;
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    // Large, with different marks in the first and last byte, so a value cut short or shifted
    // would not compare equal.
    std::vector<std::uint8_t> options = Filled(2900, 0);
    options[0] = 1;
    options[2899] = 0xFF;

    struct Case { const char16_t* name; DWORD type; std::vector<std::uint8_t> bytes; };
    // The cases include a string whose bytes 0x22, 0x21 are U+2122 in little-endian order, a value
    // without bytes, and the unnamed value of the key.
    const Case cases[] = {
        {u"Options", REG_BINARY, options},
        {u"DNS", REG_SZ, {'h', 0, 0x22, 0x21, 0, 0}},
        {u"Angle", REG_DWORD, {90, 0, 0, 0}},
        {u"Empty", REG_BINARY, {}},
        {u"", REG_SZ, {'d', 0, 0, 0}},
    };
    for (const Case& row : cases) ASSERT_EQ(Set(key, row.name, row.type, row.bytes), ERROR_SUCCESS);
    // Closing first makes the checks go through a fresh handle instead of the one that wrote the
    // values.
    RegCloseKey(key);

    HKEY reopened = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, 0, &reopened), ERROR_SUCCESS);
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(row.name)));
        EXPECT_EQ(Get(reopened, row.name), std::make_pair(row.type, row.bytes));
    }
    RegCloseKey(reopened);
}

TEST(Registry, QueryAnswersSizesAndMissingValues)
{
    CDeviceRootEnv env;
    HKEY key = CreateKey(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume");
    ASSERT_EQ(Set(key, u"Blob", REG_BINARY, Filled(8, 7)), ERROR_SUCCESS);

    std::uint8_t buffer[8] = {};
    // On entry size is the room in the buffer, here 4 for a value of 8 bytes; on return it is the
    // size needed, so a caller can allocate and ask again.
    DWORD size = 4;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(buffer[0], 0) << "a too small buffer is left alone";
    // A buffer without a size is refused, as the call could not know how much fits.
    EXPECT_EQ(RegQueryValueExW(key, u"Blob", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);

    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExW(key, u"Mute", nullptr, &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, u"Mute"), ERROR_FILE_NOT_FOUND);
    // Deleting ignores case as well: the value was stored as "Blob".
    EXPECT_EQ(RegDeleteValueW(key, u"blob"), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, u"Blob"), std::nullopt);
    RegCloseKey(key);
}

TEST(Registry, WritersInTwoProcessesLoseNothing)
{
    CDeviceRootEnv env;
    // The key must exist before the fork, because the children only open it and exit with 1 if it
    // is missing.
    RegCloseKey(CreateKey(HKEY_LOCAL_MACHINE, kGameKey));
    constexpr int kWrites = 25;
    std::vector<pid_t> children;
    for (std::uint8_t writer = 0; writer < 2; ++writer) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, 0, &key) != ERROR_SUCCESS) _exit(1);
            for (int i = 0; i < kWrites; ++i) {
                // Writer 0 stores aA to aY and writer 1 bA to bY. No name is shared, so a missing
                // one means that one process wrote back a state without the other's change.
                const std::u16string name = (writer == 0 ? u"a" : u"b") + std::u16string(1, static_cast<char16_t>(u'A' + i));
                // The bytes carry writer and index, so a value that landed under the wrong name
                // shows too.
                const std::uint8_t bytes[4] = {writer, static_cast<std::uint8_t>(i), 0, 0};
                if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, bytes, 4) != ERROR_SUCCESS) _exit(2);
            }
            // _exit skips the destructors and exit handlers copied from the parent, so the child
            // neither tears down env nor runs the rest of the tests.
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 1 means the key did not open, 2 that a write failed; a death by signal fails the
        // first half of the condition.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    for (std::uint8_t writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < kWrites; ++i) {
            const std::u16string name = (writer == 0 ? u"a" : u"b") + std::u16string(1, static_cast<char16_t>(u'A' + i));
            EXPECT_EQ(Get(key, name.c_str()),
                      std::make_pair(REG_DWORD, std::vector<std::uint8_t>{writer, static_cast<std::uint8_t>(i), 0, 0}));
        }
    }
    RegCloseKey(key);
}

TEST(Registry, KilledWriterLeavesTheOldOrTheNewValueNeverATornOne)
{
    CDeviceRootEnv env;
    // The two values differ in both length and fill, so a mixture of them equals neither.
    const std::vector<std::uint8_t> oldValue = Filled(3000, 0xAA);
    const std::vector<std::uint8_t> newValue = Filled(2000, 0xBB);
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    // Never touched by the child; it shows that a kill does not harm the other values in the file.
    ASSERT_EQ(Set(key, u"Keep", REG_DWORD, {1, 2, 3, 4}), ERROR_SUCCESS);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Set(key, u"Options", REG_BINARY, oldValue), ERROR_SUCCESS);
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Alternate the two values for ever; the parent kills us somewhere in the middle.
            for (unsigned i = 0;; ++i) {
                Set(key, u"Options", REG_BINARY, i % 2 == 0 ? newValue : oldValue);
                // Signals once the write numbered round has returned, counting from 0: the kill
                // comes after at least one, two or three whole writes.
                if (i == static_cast<unsigned>(round)) (void)!write(started[1], "x", 1);
            }
        }
        // With the parent's write end closed, a child that dies early makes the read return 0
        // instead of blocking for ever.
        close(started[1]);
        char signal = 0;
        ASSERT_EQ(read(started[0], &signal, 1), 1);
        close(started[0]);
        kill(child, SIGKILL);
        // The child must be gone before the value is read, or it could still be replacing it.
        waitpid(child, nullptr, 0);

        const auto stored = Get(key, u"Options");
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->second == oldValue || stored->second == newValue);
        EXPECT_EQ(Get(key, u"Keep"), std::make_pair(REG_DWORD, std::vector<std::uint8_t>{1, 2, 3, 4}));
    }
    RegCloseKey(key);
}

TEST(Registry, DamagedFileIsSetAsideAndANewOneStarts)
{
    CDeviceRootEnv env;
    // Makes the root exist first, so that the damaged file can be put into its system folder.
    ASSERT_TRUE(EnsureDeviceRoot());
    std::ofstream(DeviceSystemFolder() + "/registry", std::ios::binary) << "not a registry";

    HKEY key = nullptr;
    // A file that does not parse counts as an empty registry: the key is missing, and no other
    // error is reported.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, 0, &key), ERROR_FILE_NOT_FOUND);
    key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    EXPECT_EQ(Set(key, u"Update", REG_BINARY, Filled(272, 1)), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, u"Update"), std::make_pair(REG_BINARY, Filled(272, 1)));
    RegCloseKey(key);
}

namespace {

// The leftover names of a killed writer: its temporary files in the system folder.
std::vector<std::string> RegistryTempFiles()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DeviceSystemFolder())) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        if (name.rfind(".registry.tmp-", 0) == 0) names.push_back(name);
    }
    return names;
}

// Runs the body in a child process that then ends with status 0 (or 1 when it throws).
int InChild(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    // The raw wait status is returned, and it is 0 only after a normal exit with code 0. A failed
    // expectation inside the body is counted in the child alone and leaves the status at 0.
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

}  // namespace

TEST(Registry, ValuesChangedByAnotherProcessAreSeenAtOnce)
{
    CDeviceRootEnv env;
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    ASSERT_EQ(Set(key, u"Options", REG_BINARY, Filled(10, 1)), ERROR_SUCCESS);
    // Reading once before the child runs makes sure that a value remembered from this read would
    // be noticed below.
    ASSERT_EQ(Get(key, u"Options"), std::make_pair(REG_BINARY, Filled(10, 1)));
    // Another process changes it, then deletes it: each read here sees the file as it is now.
    EXPECT_EQ(InChild([&] { Set(key, u"Options", REG_BINARY, Filled(10, 2)); }), 0);
    EXPECT_EQ(Get(key, u"Options"), std::make_pair(REG_BINARY, Filled(10, 2)));
    EXPECT_EQ(InChild([&] { RegDeleteValueW(key, u"Options"); }), 0);
    EXPECT_EQ(Get(key, u"Options"), std::nullopt);
    // A file put in place by hand (a restored copy) counts as well.
    ASSERT_EQ(Set(key, u"Options", REG_BINARY, Filled(10, 3)), ERROR_SUCCESS);
    const std::string file = DeviceSystemFolder() + "/registry";
    // The copy holds the value filled with 3. The live file then moves on to 4, and the rename
    // puts the older one back over it.
    std::filesystem::copy_file(file, file + ".copy");
    ASSERT_EQ(Set(key, u"Options", REG_BINARY, Filled(10, 4)), ERROR_SUCCESS);
    std::filesystem::rename(file + ".copy", file);
    EXPECT_EQ(Get(key, u"Options"), std::make_pair(REG_BINARY, Filled(10, 3)));
    RegCloseKey(key);
}

TEST(Registry, StoringTheStoredBytesAgainLeavesTheFileAlone)
{
    CDeviceRootEnv env;
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    ASSERT_EQ(Set(key, u"Options", REG_BINARY, Filled(10, 1)), ERROR_SUCCESS);
    const std::string file = DeviceSystemFolder() + "/registry";
    struct stat before{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_EQ(Set(key, u"Options", REG_BINARY, Filled(10, 1)), ERROR_SUCCESS);
    struct stat after{};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // A replaced file would normally have another inode, so an equal one shows that no new file
    // was put in its place.
    EXPECT_EQ(before.st_ino, after.st_ino);
    // Another type with the same bytes is a change.
    ASSERT_EQ(Set(key, u"Options", REG_DWORD, Filled(10, 1)), ERROR_SUCCESS);
    EXPECT_EQ(Get(key, u"Options"), std::make_pair(REG_DWORD, Filled(10, 1)));
    RegCloseKey(key);
}

TEST(Registry, TheNextStartRemovesWhatKilledWritersLeft)
{
    CDeviceRootEnv env;
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
    // Writers killed in the middle of a large write, until one leaves its temporary file behind.
    const std::vector<std::uint8_t> big = Filled(4 << 20, 0x5A);
    // Stops at the first leftover or after five kills, as where a kill lands is a matter of
    // timing.
    for (int round = 0; round < 5 && RegistryTempFiles().empty(); ++round) {
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)!write(started[1], "x", 1);
            for (std::uint8_t i = 0;; ++i) {
                std::vector<std::uint8_t> value = big;
                // Storing equal bytes would leave the file alone, so the first byte changes each
                // time. When i wraps from 255 to 0 neighbouring values still differ.
                value[0] = i;
                Set(key, u"Big", REG_BINARY, value);
            }
        }
        close(started[1]);
        char signal = 0;
        ASSERT_EQ(read(started[0], &signal, 1), 1);
        close(started[0]);
        // Waits 20 ms in the first round and 5 ms more in each later one, up to 40 ms, so the
        // kills fall at different points of the 4 MiB writes.
        usleep(static_cast<useconds_t>(20000 + 5000 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // Whether or not a kill landed mid-write, a leftover of a process that ended is there now.
    const pid_t ended = fork();
    // This child exists only to give a process number that, once waited for, belongs to a process
    // that has ended.
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    // The number after "tmp-" is the writer's process id, which is how a leftover can be told from
    // a file still in use.
    const std::string leftover = DeviceSystemFolder() + "/.registry.tmp-" + std::to_string(ended) + "-7";
    std::ofstream(leftover) << "cut short";
    // A writer that still runs (the test itself) keeps its file.
    const std::string running = DeviceSystemFolder() + "/.registry.tmp-" + std::to_string(getppid()) + "-1";
    std::ofstream(running) << "being written";
    ASSERT_GE(RegistryTempFiles().size(), 2u);

    // The next program to start (here a new process) clears them before anything else.
    EXPECT_EQ(InChild([&] {
                  HKEY opened = nullptr;
                  RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, 0, &opened);
              }),
              0);
    // Leftovers of the killed writers have to go as well, so only the file of the running process
    // may remain.
    EXPECT_EQ(RegistryTempFiles(), std::vector<std::string>{std::filesystem::path(running).filename().string()});
    // The registry itself is the old one or the last whole write.
    if (const auto stored = Get(key, u"Big")) {
        EXPECT_EQ(stored->second.size(), big.size());
    }
    RegCloseKey(key);
}

TEST(Registry, AReadOnlyRegistryIsReadAndOnlyChangesToItFail)
{
    // Reads what is there, refuses every change and writes nothing; run where the root is
    // read-only, on this thread or in a child process.
    auto readsAndRefuses = [] {
        HKEY key = nullptr;
        // Opening succeeds even when all access is asked for; the refusal comes only with an
        // actual change.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        EXPECT_EQ(Get(key, u"Options"), std::make_pair(REG_BINARY, Filled(10, 1)));
        EXPECT_EQ(Set(key, u"Options", REG_BINARY, Filled(10, 1)), ERROR_SUCCESS);  // Nothing to write.
        // Only failure is asked for and no exact code, because the two kinds of read-only root
        // fail differently.
        EXPECT_NE(Set(key, u"Options", REG_BINARY, Filled(10, 2)), ERROR_SUCCESS);
        EXPECT_NE(RegDeleteValueW(key, u"Options"), ERROR_SUCCESS);
        HKEY created = nullptr;
        EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &created, nullptr),
                  ERROR_SUCCESS);
        // A refused change is not seen either.
        EXPECT_EQ(Get(key, u"Options"), std::make_pair(REG_BINARY, Filled(10, 1)));
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Other", 0, KEY_READ, &created), ERROR_FILE_NOT_FOUND);
        RegCloseKey(key);
    };
    // Media mounted read-only refuse a write with EROFS; a root of another user refuses it with
    // EACCES.
    enum class EReadOnly { Permissions, FileSystem };
    for (const EReadOnly how : {EReadOnly::Permissions, EReadOnly::FileSystem}) {
        // Without its lock file the registry must still be readable, although the file cannot be
        // created in a read-only root.
        for (const bool withLockFile : {true, false}) {
            SCOPED_TRACE(how == EReadOnly::Permissions ? "no write permission" : "a read-only file system");
            SCOPED_TRACE(withLockFile ? "with its lock file" : "without a lock file");
            // Each of the four combinations gets a root of its own, so nothing carries over from
            // the one before.
            CDeviceRootEnv env;
            // Left by another process: this one opens the registry of this root for the first time below.
            ASSERT_EQ(InChild([] {
                          HKEY key = CreateKey(HKEY_LOCAL_MACHINE, kGameKey);
                          Set(key, u"Options", REG_BINARY, Filled(10, 1));
                          RegCloseKey(key);
                      }),
                      0);
            if (!withLockFile) std::filesystem::remove(DeviceSystemFolder() + "/registry.lock");
            const std::string file = DeviceSystemFolder() + "/registry";
            // Taken after the child's write and before the root becomes read-only; an equal time
            // at the end shows that the refused changes did not touch the file.
            const auto before = std::filesystem::last_write_time(file);
            if (how == EReadOnly::Permissions) {
                CReadOnlyFolder readOnly(env.Root());
                // Checked first, because in a folder that is still writable the changes would
                // succeed and the expectations would mean nothing.
                ASSERT_TRUE(readOnly.Held());
                readsAndRefuses();
            } else {
                const EReadOnlyMountRun run = InReadOnlyMount(env.Root(), readsAndRefuses);
                // The skip leaves the whole test, but the permission cases come first in the loop
                // and have run by then.
                if (run == EReadOnlyMountRun::Unavailable) GTEST_SKIP() << "no read-only mount can be made here";
                EXPECT_EQ(run, EReadOnlyMountRun::Passed) << "the child's failures are above";
            }
            EXPECT_EQ(std::filesystem::last_write_time(file), before);
        }
    }
}
