#include "platform/crypto.h"

#include "platform/atomic_file.h"
#include "platform/device_root.h"
#include "platform/errors.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Sealed blob: magic (4 bytes), nonce, then the box (authentication tag and the data).
constexpr std::uint8_t kMagic[4] = {'K', 'V', 'P', '1'};
constexpr std::size_t kHeaderBytes = sizeof kMagic + crypto_secretbox_NONCEBYTES;
constexpr char kKeyFile[] = "device.key";

using CKey = std::array<std::uint8_t, crypto_secretbox_KEYBYTES>;

std::mutex s_keyMutex;  // Guards making the key file within this process.

// The key in the file; nothing when it is missing (*missing set) or damaged.
std::optional<CKey> ReadKey(const std::string& path, bool* missing = nullptr)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (missing != nullptr) *missing = fd < 0 && errno == ENOENT;
    if (fd < 0) return std::nullopt;
    CKey key{};
    struct stat info{};
    const bool ok = fstat(fd, &info) == 0 && info.st_size == static_cast<off_t>(key.size()) &&
                    read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    close(fd);
    if (!ok) return std::nullopt;
    return key;
}

// The device key, made on first use. Two processes making it at once agree on one: the key file
// appears by an exclusive link, and whoever loses reads the winner's.
std::optional<CKey> DeviceKey()
{
    if (sodium_init() < 0) return std::nullopt;
    std::lock_guard lock(s_keyMutex);
    if (!EnsureDeviceRoot()) return std::nullopt;
    const std::string folder = DeviceSystemFolder();
    const std::string path = folder + "/" + kKeyFile;
    bool missing = false;
    if (auto key = ReadKey(path, &missing)) return key;
    if (!missing) return std::nullopt;  // Present but unreadable or damaged: never replaced.

    CKey key{};
    randombytes_buf(key.data(), key.size());
    const int folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return std::nullopt;
    std::string tempName;
    const int fd = CreateTempBeside(folderFd, kKeyFile, &tempName, 0600);
    bool placed = false;
    if (fd >= 0) {
        placed = write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0 &&
                 linkat(folderFd, tempName.c_str(), folderFd, kKeyFile, 0) == 0;
        DiscardTempBeside(folderFd, fd, tempName);
    }
    close(folderFd);
    sodium_memzero(key.data(), key.size());
    (void)placed;  // Placed by us or by another process meanwhile: read back whichever won.
    return ReadKey(path);
}

// With entropy, the box key is a hash of the device key and the entropy.
CKey BoxKey(const CKey& deviceKey, const DATA_BLOB* entropy)
{
    if (entropy == nullptr || entropy->cbData == 0) return deviceKey;
    CKey key{};
    crypto_generichash(key.data(), key.size(), entropy->pbData, entropy->cbData, deviceKey.data(), deviceKey.size());
    return key;
}

BOOL Answer(std::vector<std::uint8_t>& bytes, DATA_BLOB* dataOut)
{
    auto* memory = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, bytes.empty() ? 1 : bytes.size()));
    if (memory == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (!bytes.empty()) std::memcpy(memory, bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    dataOut->pbData = memory;
    dataOut->cbData = static_cast<DWORD>(bytes.size());
    return TRUE;
}

bool ValidBlob(const DATA_BLOB* blob)
{
    return blob != nullptr && (blob->cbData == 0 || blob->pbData != nullptr);
}

// Input and entropy are readable blobs and there is somewhere to answer; otherwise an invalid
// parameter is reported.
bool ValidArguments(const DATA_BLOB* dataIn, const DATA_BLOB* optionalEntropy, const DATA_BLOB* dataOut)
{
    if (!ValidBlob(dataIn) || dataOut == nullptr || (optionalEntropy != nullptr && !ValidBlob(optionalEntropy))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// The box key for this device and entropy; false (access denied) without a device key. The
// device key is wiped as soon as the box key is made; the caller wipes the box key after use.
bool MakeBoxKey(const DATA_BLOB* optionalEntropy, CKey* key)
{
    auto deviceKey = DeviceKey();
    if (!deviceKey) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    *key = BoxKey(*deviceKey, optionalEntropy);
    sodium_memzero(deviceKey->data(), deviceKey->size());
    return true;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR, DATA_BLOB* optionalEntropy, LPVOID, LPVOID, DWORD,
                      DATA_BLOB* dataOut)
{
    if (!ValidArguments(dataIn, optionalEntropy, dataOut)) return FALSE;
    CKey key{};
    if (!MakeBoxKey(optionalEntropy, &key)) return FALSE;
    std::vector<std::uint8_t> sealed(kHeaderBytes + crypto_secretbox_MACBYTES + dataIn->cbData);
    std::memcpy(sealed.data(), kMagic, sizeof kMagic);
    std::uint8_t* nonce = sealed.data() + sizeof kMagic;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + kHeaderBytes, dataIn->pbData, dataIn->cbData, nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return Answer(sealed, dataOut);
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* optionalEntropy, LPVOID, LPVOID, DWORD,
                        DATA_BLOB* dataOut)
{
    if (description != nullptr) *description = nullptr;
    if (!ValidArguments(dataIn, optionalEntropy, dataOut)) return FALSE;
    if (dataIn->cbData < kHeaderBytes + crypto_secretbox_MACBYTES ||
        std::memcmp(dataIn->pbData, kMagic, sizeof kMagic) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    CKey key{};
    if (!MakeBoxKey(optionalEntropy, &key)) return FALSE;
    std::vector<std::uint8_t> opened(dataIn->cbData - kHeaderBytes - crypto_secretbox_MACBYTES);
    const bool ok = crypto_secretbox_open_easy(opened.data(), dataIn->pbData + kHeaderBytes, dataIn->cbData - kHeaderBytes,
                                               dataIn->pbData + sizeof kMagic, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!ok) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return Answer(opened, dataOut);
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes)
{
    return (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, bytes == 0 ? 1 : bytes) : std::malloc(bytes == 0 ? 1 : bytes);
}

HLOCAL LocalFree(HLOCAL memory)
{
    std::free(memory);
    return nullptr;
}
