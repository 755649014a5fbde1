// Makes a folder read-only for one test, as a device root on read-only media or one that belongs to
// another user is: the folder and everything below it lose their write permission, and in a
// process that may override file permissions (tests run as root in CI) the calling thread gives
// that right up while the object lives. Permission checks are made for the thread that calls, so
// the code under test must run on this thread. Everything is put back at the end. Header-only, so
// any test folder can use it.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class CReadOnlyFolder {
public:
    explicit CReadOnlyFolder(std::string path) : m_path(std::move(path))
    {
        namespace fs = std::filesystem;
        std::error_code error;
        m_saved.emplace_back(m_path, fs::status(m_path, error).permissions());
        for (const auto& entry : fs::recursive_directory_iterator(m_path, error))
            m_saved.emplace_back(entry.path(), entry.status(error).permissions());
        for (const auto& [entry, permissions] : m_saved)
            fs::permissions(entry, permissions & ~fs::perms::owner_write & ~fs::perms::group_write & ~fs::perms::others_write,
                            error);
        DropPermissionOverride();
    }
    ~CReadOnlyFolder()
    {
        if (m_capsDropped) syscall(SYS_capset, &m_capHeader, m_savedCaps);
        std::error_code ignored;
        for (const auto& [entry, permissions] : m_saved)
            std::filesystem::permissions(entry, permissions, ignored);
    }
    CReadOnlyFolder(const CReadOnlyFolder&) = delete;
    CReadOnlyFolder& operator=(const CReadOnlyFolder&) = delete;

    // Whether this thread really cannot make a file in the folder now.
    bool Held() const
    {
        const std::string probe = m_path + "/.read-only-probe";
        const int fd = open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return errno == EACCES;
        close(fd);
        unlink(probe.c_str());
        return false;
    }

private:
    void DropPermissionOverride()
    {
        m_capHeader = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &m_capHeader, m_savedCaps) != 0) return;
        if ((m_savedCaps[0].effective & (1u << CAP_DAC_OVERRIDE)) == 0) return;
        __user_cap_data_struct lowered[2] = {m_savedCaps[0], m_savedCaps[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_capsDropped = syscall(SYS_capset, &m_capHeader, lowered) == 0;
    }

    std::string m_path;
    std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> m_saved;
    __user_cap_header_struct m_capHeader {};
    __user_cap_data_struct m_savedCaps[2] {};
    bool m_capsDropped = false;
};
