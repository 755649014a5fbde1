// Runs part of a test where a folder lies on a read-only file system, as a device root on read-only
// media does: every change there fails with EROFS, whatever the permissions (a folder without write
// permission, CReadOnlyFolder, gives EACCES instead). The part runs in a child process with a user
// and mount namespace of its own, so it needs neither root nor any change to the machine, and no
// other process sees the mount. Header-only, so any test folder can use it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

enum class EReadOnlyMountRun {
    Passed,       // The body ran on the read-only mount and none of its checks failed.
    Failed,       // The child printed the failures of its checks.
    Unavailable,  // This machine lets no process make the mount (no user namespaces).
};

inline std::ostream& operator<<(std::ostream& out, EReadOnlyMountRun run)
{
    return out << (run == EReadOnlyMountRun::Passed ? "passed" : run == EReadOnlyMountRun::Failed ? "failed" : "unavailable");
}

namespace read_only_mount_detail {

inline constexpr int kUnavailable = 77;

inline bool WriteFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// In the child: the folder, bound onto itself, read-only for this process alone.
inline bool MountReadOnly(const std::string& folder)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        // The test's own user and group stay what they were, so its files are still its own.
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    struct statvfs flags{};
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || statvfs(folder.c_str(), &flags) != 0 ||
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
        return false;
    // A mount inherited from the machine keeps its restrictions: a remount must ask for them again.
    unsigned long kept = 0;
    if (flags.f_flag & ST_NOSUID) kept |= MS_NOSUID;
    if (flags.f_flag & ST_NODEV) kept |= MS_NODEV;
    if (flags.f_flag & ST_NOEXEC) kept |= MS_NOEXEC;
    if (flags.f_flag & ST_NOATIME) kept |= MS_NOATIME;
    if (flags.f_flag & ST_NODIRATIME) kept |= MS_NODIRATIME;
    if (flags.f_flag & ST_RELATIME) kept |= MS_RELATIME;
    if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0) return false;
    const std::string probe = folder + "/.read-only-probe";
    const int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
        return false;
    }
    return errno == EROFS;
}

}  // namespace read_only_mount_detail

// Runs the body in a child process that sees `folder` (and all below it) on a read-only file
// system. The body's failed checks are printed by the child as they happen; a child that has not
// ended within the time limit is killed and counts as failed.
inline EReadOnlyMountRun InReadOnlyMount(const std::string& folder, const std::function<void()>& body,
                                         std::chrono::seconds limit = std::chrono::seconds(20))
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (!read_only_mount_detail::MountReadOnly(folder)) _exit(read_only_mount_detail::kUnavailable);
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    if (child < 0) return EReadOnlyMountRun::Failed;
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            ADD_FAILURE() << "the part on the read-only mount did not end within " << limit.count() << " s";
            return EReadOnlyMountRun::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == read_only_mount_detail::kUnavailable)
        return EReadOnlyMountRun::Unavailable;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? EReadOnlyMountRun::Passed : EReadOnlyMountRun::Failed;
}
