#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/device_root.h"
#include "platform/errors.h"
#include "platform/registry_file.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

struct KtRegKey {
    std::u16string path;  // Canonical: root name, then the key's components, '\'-separated.
};

namespace {

constexpr char kRegistryFile[] = "registry";
constexpr char kLockFile[] = "registry.lock";

std::u16string Text(LPCWSTR text)
{
    return text == nullptr ? std::u16string() : std::u16string(text);
}

// Live key handles, so a closed or made-up handle is refused instead of followed.
struct CHandles {
    std::mutex mutex;
    std::set<KtRegKey*> open;
};

CHandles& Handles()
{
    static CHandles* handles = new CHandles;  // Never destroyed: keys may be closed during exit.
    return *handles;
}

const char16_t* RootName(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE) return u"HKLM";
    if (key == HKEY_CURRENT_USER) return u"HKCU";
    if (key == HKEY_CLASSES_ROOT) return u"HKCR";
    return nullptr;
}

// The path of an open or predefined key; nothing for an unknown handle.
std::optional<std::u16string> KeyPath(HKEY key)
{
    if (const char16_t* root = RootName(key)) return std::u16string(root);
    CHandles& handles = Handles();
    std::lock_guard lock(handles.mutex);
    if (handles.open.count(key) == 0) return std::nullopt;
    return key->path;
}

std::u16string JoinPath(const std::u16string& base, LPCWSTR subKey)
{
    std::u16string path = base;
    std::u16string part;
    for (const char16_t* c = subKey; c != nullptr; ++c) {
        if (*c == u'\\' || *c == 0) {
            if (!part.empty()) path += u"\\" + part;
            part.clear();
            if (*c == 0) break;
        } else {
            part.push_back(*c);
        }
    }
    return path;
}

HKEY OpenHandle(const std::u16string& path)
{
    auto* key = new KtRegKey{path};
    CHandles& handles = Handles();
    std::lock_guard lock(handles.mutex);
    handles.open.insert(key);
    return key;
}

// The registry file with its lock. Every operation opens both afresh: flock locks belong to the
// open file, so two threads of one process exclude each other just as two processes do.
class CRegistryFile {
public:
    CRegistryFile() = default;
    ~CRegistryFile()
    {
        if (m_lockFd >= 0) close(m_lockFd);  // Also releases the lock.
    }
    CRegistryFile(const CRegistryFile&) = delete;
    CRegistryFile& operator=(const CRegistryFile&) = delete;

    bool Lock(int operation)
    {
        if (!EnsureDeviceRoot()) return false;
        m_folder = DeviceSystemFolder();
        m_lockFd = open((m_folder + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0) return false;
        while (flock(m_lockFd, operation) != 0)
            if (errno != EINTR) return false;
        return true;
    }

    // The stored registry; empty when there is none yet. A file that does not parse is moved
    // aside (when writing) so that the next write starts a sound one instead of failing forever.
    CRegistryData Read(bool forWriting)
    {
        const std::string path = m_folder + "/" + kRegistryFile;
        std::vector<std::uint8_t> bytes;
        if (FILE* file = std::fopen(path.c_str(), "rbe")) {
            std::uint8_t buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.insert(bytes.end(), buffer, buffer + got);
            std::fclose(file);
        } else {
            return {};
        }
        if (auto data = ParseRegistry(bytes)) return std::move(*data);
        std::fprintf(stderr, "kuvo: the registry file %s is damaged; starting a new one\n", path.c_str());
        if (forWriting) {
            const std::string aside = path + ".damaged-" + std::to_string(std::time(nullptr));
            std::rename(path.c_str(), aside.c_str());
        }
        return {};
    }

    bool Write(const CRegistryData& data)
    {
        return WriteFileAtomically(m_folder + "/" + kRegistryFile, SerializeRegistry(data), 0600);
    }

private:
    std::string m_folder;
    int m_lockFd = -1;
};

std::optional<CRegistryData> ReadRegistry()
{
    CRegistryFile file;
    if (!file.Lock(LOCK_SH)) return std::nullopt;
    return file.Read(false);
}

// Reads, changes and writes back under the exclusive lock. The change answers an error code; the
// file is written only when it answers ERROR_SUCCESS and asks for it.
LONG ChangeRegistry(const std::function<LONG(CRegistryData&, bool& changed)>& change)
{
    CRegistryFile file;
    if (!file.Lock(LOCK_EX)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    CRegistryData data = file.Read(true);
    bool changed = false;
    const LONG result = change(data, changed);
    if (result != static_cast<LONG>(ERROR_SUCCESS) || !changed) return result;
    return file.Write(data) ? result : static_cast<LONG>(ERROR_WRITE_FAULT);
}

// Makes the key and every missing key above it (roots are implicit).
bool AddKeyWithParents(CRegistryData& data, const std::u16string& path)
{
    bool created = false;
    for (std::size_t slash = path.find(u'\\'); slash != std::u16string::npos; slash = path.find(u'\\', slash + 1)) {
        const std::size_t end = path.find(u'\\', slash + 1);
        const std::u16string prefix = path.substr(0, end);
        auto [it, inserted] = data.try_emplace(FoldRegistryName(prefix));
        if (inserted) it->second.name = prefix;
        created = inserted;
    }
    return created;
}

bool KeyExists(const CRegistryData& data, const std::u16string& path)
{
    return path.find(u'\\') == std::u16string::npos || data.count(FoldRegistryName(path)) != 0;
}

constexpr LONG Code(DWORD error) { return static_cast<LONG>(error); }

// Names are stored with 16-bit lengths; the handheld's own limits are far below that.
constexpr std::size_t kMaxKeyPath = 2048;
constexpr std::size_t kMaxValueName = 16383;

bool NameTooLong(LPCWSTR valueName)
{
    return Text(valueName).size() > kMaxValueName;
}

}  // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition)
{
    if (result == nullptr) return Code(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    const auto base = KeyPath(key);
    if (!base) return Code(ERROR_INVALID_HANDLE);
    const std::u16string path = JoinPath(*base, subKey);
    if (path.size() > kMaxKeyPath) return Code(ERROR_INVALID_PARAMETER);
    bool created = false;
    const LONG status = ChangeRegistry([&](CRegistryData& data, bool& changed) {
        created = !KeyExists(data, path) && AddKeyWithParents(data, path);
        changed = created;
        return Code(ERROR_SUCCESS);
    });
    if (status != Code(ERROR_SUCCESS)) return status;
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = OpenHandle(path);
    return Code(ERROR_SUCCESS);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (result == nullptr) return Code(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    const auto base = KeyPath(key);
    if (!base) return Code(ERROR_INVALID_HANDLE);
    const std::u16string path = JoinPath(*base, subKey);
    const auto data = ReadRegistry();
    if (!data) return Code(ERROR_ACCESS_DENIED);
    if (!KeyExists(*data, path)) return Code(ERROR_FILE_NOT_FOUND);
    *result = OpenHandle(path);
    return Code(ERROR_SUCCESS);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    const auto path = KeyPath(key);
    if (!path) return Code(ERROR_INVALID_HANDLE);
    if (data != nullptr && dataSize == nullptr) return Code(ERROR_INVALID_PARAMETER);
    const auto registry = ReadRegistry();
    if (!registry) return Code(ERROR_ACCESS_DENIED);
    const auto foundKey = registry->find(FoldRegistryName(*path));
    if (foundKey == registry->end()) return Code(ERROR_FILE_NOT_FOUND);
    const auto foundValue = foundKey->second.values.find(FoldRegistryName(Text(valueName)));
    if (foundValue == foundKey->second.values.end()) return Code(ERROR_FILE_NOT_FOUND);
    const CRegistryValue& value = foundValue->second;
    if (type != nullptr) *type = value.type;
    const auto size = static_cast<DWORD>(value.data.size());
    if (data != nullptr && *dataSize < size) {
        *dataSize = size;
        return Code(ERROR_MORE_DATA);
    }
    if (data != nullptr) std::copy(value.data.begin(), value.data.end(), data);
    if (dataSize != nullptr) *dataSize = size;
    return Code(ERROR_SUCCESS);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    const auto path = KeyPath(key);
    if (!path) return Code(ERROR_INVALID_HANDLE);
    if ((data == nullptr && dataSize > 0) || NameTooLong(valueName)) return Code(ERROR_INVALID_PARAMETER);
    if (RootName(key) != nullptr) return Code(ERROR_ACCESS_DENIED);  // No values on the roots themselves.
    return ChangeRegistry([&](CRegistryData& registry, bool& changed) {
        // The key is gone only if a damaged file was set aside meanwhile; the value brings it back.
        AddKeyWithParents(registry, *path);
        CRegistryValue& value = registry[FoldRegistryName(*path)].values[FoldRegistryName(Text(valueName))];
        if (value.name.empty()) value.name = Text(valueName);
        value.type = type;
        value.data.assign(data, data + dataSize);
        changed = true;
        return Code(ERROR_SUCCESS);
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    const auto path = KeyPath(key);
    if (!path) return Code(ERROR_INVALID_HANDLE);
    return ChangeRegistry([&](CRegistryData& registry, bool& changed) {
        auto foundKey = registry.find(FoldRegistryName(*path));
        if (foundKey == registry.end()) return Code(ERROR_FILE_NOT_FOUND);
        changed = foundKey->second.values.erase(FoldRegistryName(Text(valueName))) > 0;
        return changed ? Code(ERROR_SUCCESS) : Code(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegCloseKey(HKEY key)
{
    if (RootName(key) != nullptr) return Code(ERROR_SUCCESS);
    CHandles& handles = Handles();
    std::lock_guard lock(handles.mutex);
    if (handles.open.erase(key) == 0) return Code(ERROR_INVALID_HANDLE);
    delete key;
    return Code(ERROR_SUCCESS);
}
