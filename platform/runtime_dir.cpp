#include "platform/runtime_dir.h"

#include "platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool EnsurePrivateDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        std::fprintf(stderr, "kuvo: refusing runtime directory %s (not a directory of this user)\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string RuntimeDirectory()
{
    std::string path;
    if (const char* own = std::getenv("KUVO_RUNTIME_DIR"); own && *own) {
        path = own;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        path = std::string(runtime) + "/kuvo";
    } else {
        path = "/tmp/kuvo-" + std::to_string(getuid());
    }
    return EnsurePrivateDirectory(path) ? path : std::string();
}

std::string RuntimeFileName(std::u16string_view name, std::string_view suffix)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char byte : Utf16ToUtf8(name)) {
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
