/*
 * Chooses the per-user runtime folder, makes it and checks it, and builds file names to use in it.
 * RuntimeDirectory takes the path from RuntimeDirectoryPath and passes it to
 * RuntimeDirectoryProblem, which creates the folder as well as judging it; a problem is logged and
 * answered with an empty string.
 */
#include "platform/runtime_dir.h"

#include "platform/base/log.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

std::string RuntimeDirectoryProblem(const std::string& path)
{
    // Only the last folder of the path is made, so its parent must exist. EEXIST may mean anything
    // of that name, which the checks below sort out.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return "the runtime folder " + path + " cannot be made: " + std::strerror(errno);
    struct stat info {};
    // lstat describes a link itself where stat would follow it, so a link fails the folder test.
    if (lstat(path.c_str(), &info) != 0) return "the runtime folder " + path + " cannot be read: " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "the runtime folder " + path + " is not a folder";
    if (info.st_uid != geteuid()) return "the runtime folder " + path + " belongs to another user";
    // Any group or other permission refuses the folder: 0750 leaves 050 and fails, 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return "the runtime folder " + path + " is open to other users (mode " + mode + "; it must be 0700)";
    }
    return {};
}

std::string RuntimeDirectoryPath()
{
    // A variable set to an empty text counts as unset.
    if (const char* own = std::getenv("KUVO_RUNTIME_DIR"); own && *own) return own;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return std::string(runtime) + "/kuvo";
    return "/tmp/kuvo-" + std::to_string(geteuid());
}

std::string RuntimeDirectory()
{
    const std::string path = RuntimeDirectoryPath();
    const std::string problem = RuntimeDirectoryProblem(path);
    if (problem.empty()) return path;
    LogLine("%s", problem.c_str());
    return {};
}

std::string RuntimeFileName(std::u16string_view name, std::string_view suffix)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char byte : Utf16ToUtf8(name)) {
        // A leading dot is escaped, so no name becomes "." or "..", and '%' is escaped too, which
        // keeps different names apart: ".a/b" gives "%2Ea%2Fb".
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '_' || (byte == '.' && !result.empty());
        if (plain) {
            result += static_cast<char>(byte);
        } else {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 15];
        }
    }
    return result + std::string(suffix);
}
