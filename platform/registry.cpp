#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/base/log.h"
#include "platform/device_root.h"
#include "platform/errors.h"
#include "platform/registry_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

// The registry file with its lock, and this process's copy of what it holds. Every call takes the
// file lock (shared to read, exclusive to change) and looks at the file's identity; the copy is read
// again only when another process (or a crash's leftover) has replaced the file since. Each change
// writes a new file and renames it over, so a replaced file always has a new identity.
class CRegistryStore {
public:
    // Runs the action under the lock with the registry as stored; false when the lock cannot be had.
    // Holds m_mutex for the whole call: flock locks belong to the open file, so threads of this
    // process exclude each other here and processes by the lock.
    template <class TAction>
    bool WithRegistry(int operation, TAction&& action)
    {
        std::lock_guard guard(m_mutex);
        if (!Prepare() || !LockFile(operation)) return false;
        Refresh(operation == LOCK_EX);
        action(*this);
        UnlockFile();
        return true;
    }

    CRegistryData& Data() { return m_data; }

    std::vector<std::string> TakeSetAside()
    {
        std::lock_guard guard(m_mutex);
        return std::exchange(m_setAside, {});
    }

    bool Write()
    {
        const std::string path = m_folder + "/" + kRegistryFile;
        // Without the lock another writer's change could be lost: nothing is written.
        if (m_withoutLock || !WriteFileAtomically(path, SerializeRegistry(m_data), 0600)) {
            // The copy holds a change the file does not: read the file again next time.
            m_known = false;
            m_identity.reset();
            return false;
        }
        m_identity = IdentityOf(path);
        return true;
    }

private:
    struct CIdentity {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        timespec changed;
        bool operator==(const CIdentity& other) const
        {
            return device == other.device && inode == other.inode && size == other.size &&
                   modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
                   changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
        }
    };

    static std::optional<CIdentity> IdentityOf(const std::string& path)
    {
        struct stat info{};
        if (stat(path.c_str(), &info) != 0) return std::nullopt;
        return CIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }

    // The lock file of the current device root, opened once per root and per process (a forked
    // child must not share its parent's open lock).
    bool Prepare()
    {
        const std::string folder = DeviceSystemFolder();
        if ((m_lockFd >= 0 || m_withoutLock) && folder == m_folder && m_pid == getpid() && LockFileIsInPlace())
            return true;
        if (m_lockFd >= 0) close(m_lockFd);
        m_lockFd = -1;
        m_withoutLock = false;
        m_identity.reset();
        m_data.clear();
        m_known = false;
        m_damaged = false;
        if (!EnsureDeviceRoot()) return false;
        m_folder = folder;
        m_pid = getpid();
        m_lockPath = m_folder + "/" + kLockFile;
        if (!OpenLockFile()) {
            // Every call tries again; the reason is written once.
            Complain("cannot open the registry lock");
            return false;
        }
        if (m_lockFd < 0) return true;
        // Writers leave temporary files only while they hold the lock: one killed mid-write left it.
        const int folderFd = open(m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folderFd >= 0 && LockFile(LOCK_EX)) {
            RemoveStaleTempFiles(folderFd, kRegistryFile);
            flock(m_lockFd, LOCK_UN);
        }
        if (folderFd >= 0) close(folderFd);
        return true;
    }

    // Opens the lock file, making it when it is missing. A registry that cannot be changed (a
    // read-only device root, a lock file of another user) is still read: its lock file is opened
    // for reading, which locks as well; when there is none and none can be made, the registry is
    // read without a lock (each writer renames a whole new file over the old one, so a read sees
    // the one or the other) and never written.
    bool OpenLockFile()
    {
        m_lockFd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd >= 0) m_lastComplaint.clear();
        if (m_lockFd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            Complain("the registry cannot be changed: no write access to its lock");
            m_lockFd = open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            m_withoutLock = m_lockFd < 0 && errno == ENOENT;
            if (m_withoutLock) return true;
        }
        struct stat held{};
        if (m_lockFd >= 0 && fstat(m_lockFd, &held) != 0) {
            close(m_lockFd);
            m_lockFd = -1;
        }
        if (m_lockFd < 0) return false;
        m_lockDevice = held.st_dev;
        m_lockInode = held.st_ino;
        return true;
    }

    // Writes why the registry cannot be used as it should, once while the reason stays the same.
    void Complain(const char* what)
    {
        const std::string complaint = std::string(what) + " " + m_lockPath + ": " + std::strerror(errno);
        if (complaint != m_lastComplaint) LogLine("%s", complaint.c_str());
        m_lastComplaint = complaint;
    }

    // Whether the lock file under its name is still the one held open: another process locks what
    // the name gives now (a removed and recreated lock file would leave us locking alone). Without
    // a lock file, whether there is still none.
    bool LockFileIsInPlace() const
    {
        struct stat named{};
        if (stat(m_lockPath.c_str(), &named) != 0) return m_withoutLock && errno == ENOENT;
        return !m_withoutLock && named.st_dev == m_lockDevice && named.st_ino == m_lockInode;
    }

    bool LockFile(int operation)
    {
        if (m_withoutLock) return true;
        while (flock(m_lockFd, operation) != 0)
            if (errno != EINTR) return false;
        return true;
    }

    void UnlockFile()
    {
        if (!m_withoutLock) flock(m_lockFd, LOCK_UN);
    }

    // Reads the file again when it is not the one read last. A file that does not parse reads as
    // empty and is moved aside before the first change, so that the change starts a sound file
    // instead of failing forever.
    void Refresh(bool forWriting)
    {
        const std::string path = m_folder + "/" + kRegistryFile;
        const std::optional<CIdentity> identity = IdentityOf(path);
        const bool same =
            m_known && identity.has_value() == m_identity.has_value() && (!identity || *identity == *m_identity);
        if (!same) Reload(path, identity);
        if (forWriting && m_damaged && !m_withoutLock) SetDamagedAside(path);
    }

    void Reload(const std::string& path, const std::optional<CIdentity>& identity)
    {
        m_known = false;
        m_damaged = false;
        m_data.clear();
        m_identity = identity;
        if (!identity) {
            m_known = true;
            return;
        }
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(path, &bytes)) return;  // Unknown: read again next time.
        m_known = true;
        if (auto data = ParseRegistry(bytes)) {
            m_data = std::move(*data);
            return;
        }
        LogLine("the registry file %s is damaged; starting a new one", path.c_str());
        m_damaged = true;
    }

    void SetDamagedAside(const std::string& path)
    {
        const std::string aside = path + ".damaged-" + std::to_string(std::time(nullptr));
        if (std::rename(path.c_str(), aside.c_str()) == 0) m_setAside.push_back(aside);
        m_damaged = false;
        m_identity.reset();
    }

    static bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat info{};
        if (fstat(fd, &info) == 0 && info.st_size > 0) bytes->reserve(static_cast<std::size_t>(info.st_size));
        std::uint8_t buffer[1 << 16];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                close(fd);
                return false;
            }
            if (got == 0) break;
            bytes->insert(bytes->end(), buffer, buffer + got);
        }
        close(fd);
        return true;
    }

    std::mutex m_mutex;
    std::string m_folder;
    pid_t m_pid = 0;
    int m_lockFd = -1;
    bool m_withoutLock = false;  // No lock file, and none can be made: the registry is only read.
    std::string m_lockPath;
    std::string m_lastComplaint;
    dev_t m_lockDevice = 0;
    ino_t m_lockInode = 0;
    bool m_known = false;    // m_data is what the file of m_identity holds (or no file exists).
    bool m_damaged = false;  // The file of m_identity does not parse (m_data is empty).
    std::optional<CIdentity> m_identity;
    CRegistryData m_data;
    std::vector<std::string> m_setAside;
};

CRegistryStore& Store()
{
    static CRegistryStore* store = new CRegistryStore;  // Never destroyed: keys may be used during exit.
    return *store;
}

// Reads under the shared lock; false when the lock cannot be had.
template <class TRead>
bool ReadRegistry(TRead&& read)
{
    return Store().WithRegistry(LOCK_SH, [&](CRegistryStore& store) { read(static_cast<const CRegistryData&>(store.Data())); });
}

// Changes under the exclusive lock, in the copy itself. The change answers an error code and changes
// nothing unless it answers ERROR_SUCCESS; the file is written only when the change asks for it.
LONG ChangeRegistry(const std::function<LONG(CRegistryData&, bool& changed)>& change)
{
    LONG result = static_cast<LONG>(ERROR_ACCESS_DENIED);
    Store().WithRegistry(LOCK_EX, [&](CRegistryStore& store) {
        bool changed = false;
        result = change(store.Data(), changed);
        if (result == static_cast<LONG>(ERROR_SUCCESS) && changed && !store.Write())
            result = static_cast<LONG>(ERROR_WRITE_FAULT);
    });
    return result;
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
    bool exists = false;
    if (!ReadRegistry([&](const CRegistryData& data) { exists = KeyExists(data, path); })) return Code(ERROR_ACCESS_DENIED);
    if (!exists) return Code(ERROR_FILE_NOT_FOUND);
    *result = OpenHandle(path);
    return Code(ERROR_SUCCESS);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    const auto path = KeyPath(key);
    if (!path) return Code(ERROR_INVALID_HANDLE);
    if (data != nullptr && dataSize == nullptr) return Code(ERROR_INVALID_PARAMETER);
    LONG status = Code(ERROR_FILE_NOT_FOUND);
    const bool read = ReadRegistry([&](const CRegistryData& registry) {
        const auto foundKey = registry.find(FoldRegistryName(*path));
        if (foundKey == registry.end()) return;
        const auto foundValue = foundKey->second.values.find(FoldRegistryName(Text(valueName)));
        if (foundValue == foundKey->second.values.end()) return;
        const CRegistryValue& value = foundValue->second;
        if (type != nullptr) *type = value.type;
        const auto size = static_cast<DWORD>(value.data.size());
        if (data != nullptr && *dataSize < size) {
            *dataSize = size;
            status = Code(ERROR_MORE_DATA);
            return;
        }
        if (data != nullptr) std::copy(value.data.begin(), value.data.end(), data);
        if (dataSize != nullptr) *dataSize = size;
        status = Code(ERROR_SUCCESS);
    });
    return read ? status : Code(ERROR_ACCESS_DENIED);
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    const auto path = KeyPath(key);
    if (!path) return Code(ERROR_INVALID_HANDLE);
    if ((data == nullptr && dataSize > 0) || NameTooLong(valueName)) return Code(ERROR_INVALID_PARAMETER);
    if (RootName(key) != nullptr) return Code(ERROR_ACCESS_DENIED);  // No values on the roots themselves.
    return ChangeRegistry([&](CRegistryData& registry, bool& changed) {
        // The key is gone only if a damaged file was set aside meanwhile; the value brings it back.
        const bool keyAdded = AddKeyWithParents(registry, *path);
        auto& values = registry[FoldRegistryName(*path)].values;
        auto [found, added] = values.try_emplace(FoldRegistryName(Text(valueName)));
        CRegistryValue& value = found->second;
        if (added) value.name = Text(valueName);
        // Storing what is stored already writes nothing (the game stores every setting at exit).
        const bool same = !added && value.type == type && value.data.size() == dataSize &&
                          std::equal(value.data.begin(), value.data.end(), data);
        value.type = type;
        if (!same) value.data.assign(data, data + dataSize);
        changed = keyAdded || !same;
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

std::vector<std::string> TakeRegistryFilesSetAside() { return Store().TakeSetAside(); }

LONG RegCloseKey(HKEY key)
{
    if (RootName(key) != nullptr) return Code(ERROR_SUCCESS);
    CHandles& handles = Handles();
    std::lock_guard lock(handles.mutex);
    if (handles.open.erase(key) == 0) return Code(ERROR_INVALID_HANDLE);
    delete key;
    return Code(ERROR_SUCCESS);
}
