/*
 * Downloads an update package chunk by chunk into a ".part" file, checks it and hands it to the
 * installer. Start compares the offer with the saved state and then restarts, resumes or installs.
 * AppendChunk adds the received bytes, and RunInstaller verifies the partial file, renames it and
 * starts it. The state and the partial file's length are saved along the way, so a later run can
 * go on; a chunk must be appended before its index is stored, because SetChunkIndex records the
 * length AppendChunk left in m_partialBytes.
 */
#include "online/update_downloader.h"

#include "platform/files.h"
#include "platform/handle.h"
#include "platform/update_package.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kMaxSafeNameLength = 200;
constexpr char16_t kPartialSuffix[] = u".part";

// Each byte becomes one UTF-16 unit. The cast to unsigned keeps a byte such as 0xE9 from being
// sign-extended to 0xFFE9.
std::u16string Widen(const char* text)
{
    std::u16string wide;
    for (; *text != '\0'; ++text)
        wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

// Tests by opening for reading, so a file that is there but cannot be opened counts as missing.
bool Exists(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// High half first, in lower case: 0x2F gives "2f". SetExpectedDigest lowers its text to match,
// since the two are compared as strings.
std::string HexOf(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0xF]);
    }
    return hex;
}

// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> block(1 << 16);
    for (;;) {
        DWORD read = 0;
        // A read error throws away what was gathered, so a half-read file is never taken for a
        // whole one.
        if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) {
            CloseHandle(file);
            return std::nullopt;
        }
        if (read == 0) break;
        bytes.insert(bytes.end(), block.begin(), block.begin() + read);
    }
    CloseHandle(file);
    return bytes;
}

std::string Sha256Hex(const std::vector<std::uint8_t>& bytes)
{
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest = {};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return HexOf(digest.data(), digest.size());
}

// Cuts a file to its first `bytes` bytes; false when it is shorter or cannot be opened.
bool CutTo(const std::u16string& path, std::uint32_t bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The length is tested first because setting the end beyond it would lengthen the file instead
    // of cutting it.
    const bool cut = GetFileSize(file, nullptr) >= bytes &&
                     SetFilePointer(file, static_cast<LONG>(bytes), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                     SetEndOfFile(file) && FlushFileBuffers(file);
    CloseHandle(file);
    return cut;
}

}  // namespace

bool IsFillableUpdateOffer(std::int32_t fileSize, std::int32_t chunkCount)
{
    // Every chunk must be able to carry at least one byte and at most kMaxUpdateChunkBytes: 10
    // bytes in 11 chunks are refused, and so is a file larger than its chunks can hold.
    return chunkCount >= 1 && chunkCount <= fileSize && fileSize <= chunkCount * kMaxUpdateChunkBytes;
}

bool IsSafeUpdateFileName(const std::string& name)
{
    // The name is joined to the directory as it stands, so it has to be a single file name. Any
    // ".." is refused, even inside a name such as "a..b".
    if (name.empty() || name.size() > kMaxSafeNameLength || name.front() == '.' || name.find("..") != std::string::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F && c != '\\' && c != '/' && c != ':' && c != '*' && c != '?' && c != '"' &&
               c != '<' && c != '>' && c != '|';
    });
}

CUpdateDownloader::CUpdateDownloader(IUpdateHost& host) : m_host(host) {}

void CUpdateDownloader::SetDirectory(const char16_t* directory)
{
    m_directory = directory == nullptr ? u"" : directory;
    if (m_directory.size() >= MAX_PATH) m_directory.resize(MAX_PATH - 1);
}

void CUpdateDownloader::SetExpectedDigest(const std::string& hex)
{
    m_digest.clear();
    // Anything but 64 hex digits leaves the digest empty, and IsVerified then goes by size and
    // signature only.
    if (hex.size() != crypto_hash_sha256_BYTES * 2) return;
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            m_digest.clear();
            return;
        }
        m_digest.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
}

void CUpdateDownloader::SetVersion(std::int32_t build)
{
    m_state.build = build;
    LoadSaveState(true);
}

void CUpdateDownloader::SetChunkIndex(std::int32_t chunk)
{
    m_state.lastChunk = chunk;
    // The state is written before the progress. If the run ends between the two writes, their
    // chunk numbers differ and Start fetches from the beginning instead of resuming.
    LoadSaveState(true);
    // The partial file's length at this chunk goes with it, so a later resume can cut off what an
    // interrupted run wrote after it.
    UpdateProgress progress {chunk, chunk == kNoUpdateChunk ? 0 : m_partialBytes};
    LoadSaveUpdateProgress(&progress, true);
}

void CUpdateDownloader::SetChunkCount(std::int32_t count)
{
    m_state.chunkCount = count;
    LoadSaveState(true);
}

void CUpdateDownloader::SetFileName(const char* name)
{
    // Zeroing first and copying one byte less than the limit keeps the end mark when a long name
    // is cut. A null name is stored as empty, which HasSafeStoredName refuses.
    m_state.fileName.fill('\0');
    if (name != nullptr) std::strncpy(m_state.fileName.data(), name, kUpdateFileNameBytes - 1);
    LoadSaveState(true);
}

bool CUpdateDownloader::LoadSaveState(bool save)
{
    return LoadSaveUpdateState(&m_state, save);
}

std::u16string CUpdateDownloader::FilePath() const
{
    return m_directory + u"\\" + Widen(m_state.fileName.data());
}

std::u16string CUpdateDownloader::PartialPath() const
{
    return FilePath() + kPartialSuffix;
}

bool CUpdateDownloader::HasSafeStoredName() const
{
    return IsSafeUpdateFileName(m_state.fileName.data());
}

// An unreadable file, a wrong size and a wrong digest all count as Damaged; only a file that
// passes these gets its signature checked, on the same bytes already in memory. m_failure is
// written only on failure, so the caller sets its starting value.
bool CUpdateDownloader::IsVerified(const std::u16string& path)
{
    const std::optional<std::vector<std::uint8_t>> bytes = ReadWhole(path);
    if (!bytes || m_fileSize < 0 || bytes->size() != static_cast<std::uint64_t>(m_fileSize) ||
        (!m_digest.empty() && Sha256Hex(*bytes) != m_digest)) {
        m_failure = EUpdateFailure::Damaged;
        return false;
    }
    if (CheckUpdatePackage(*bytes) != EPackageCheck::Signed) {
        m_failure = EUpdateFailure::Unsigned;
        return false;
    }
    return true;
}

// Resetting the chunk along with the files makes the next Start fetch from the first chunk. The
// paths come from the stored name, so it must have been checked before.
void CUpdateDownloader::Discard()
{
    DeleteFileW(PartialPath().c_str());
    DeleteFileW(FilePath().c_str());
    StoreChunk(kNoUpdateChunk);
}

void CUpdateDownloader::StoreChunk(std::int32_t chunk)
{
    if (chunk == kNoUpdateChunk) m_partialBytes = 0;
    SetChunkIndex(chunk);
}

// The old files go before the request, because AppendChunk writes at the end of whatever partial
// file it finds and new chunks would land behind old bytes.
void CUpdateDownloader::Restart(const char* fileId)
{
    if (HasSafeStoredName()) {
        DeleteFileW(PartialPath().c_str());
        DeleteFileW(FilePath().c_str());
    }
    StoreChunk(kNoUpdateChunk);
    m_host.RequestChunk(fileId, kFirstUpdateChunk);
}

// False means only that the offer was refused for a null argument or a bad file name. True covers
// all other outcomes, including an installer that did not start.
bool CUpdateDownloader::Start(std::int32_t build, const char* fileId, const char* fileName)
{
    if (fileId == nullptr || fileName == nullptr || !IsSafeUpdateFileName(fileName)) return false;
    LoadSaveState(false);
    const bool sameName = std::strcmp(m_state.fileName.data(), fileName) == 0;

    if (build != m_state.build || !HasSafeStoredName()) {
        // Another build: the old build's files go first.
        if (HasSafeStoredName()) {
            // Paths are built from the stored name, so this has to happen before SetFileName
            // replaces it; Restart then deletes under the new name.
            DeleteFileW(PartialPath().c_str());
            DeleteFileW(FilePath().c_str());
        }
        // Not saved here, as SetFileName writes the whole state, build included.
        m_state.build = build;
        SetFileName(fileName);
        Restart(fileId);
        return true;
    }
    if (!sameName) {
        SetFileName(fileName);
        Restart(fileId);
        return true;
    }
    // A chunk count of 0 means the count is not known yet, so it never passes for a finished
    // download.
    if (m_state.lastChunk != m_state.chunkCount || m_state.chunkCount == 0) {
        UpdateProgress progress;
        LoadSaveUpdateProgress(&progress, false);
        // CutTo changes the file, so it comes last. With chunk 4 recorded at 4000 bytes, a partial
        // file of 4600 is cut to 4000 and chunk 5 is requested; one of 3900 lacks recorded data
        // and the download restarts.
        if (m_state.lastChunk > kNoUpdateChunk && progress.lastChunk == m_state.lastChunk && CutTo(PartialPath(), progress.bytes)) {
            m_partialBytes = progress.bytes;
            m_host.RequestChunk(fileId, m_state.lastChunk + 1);
        } else {
            Restart(fileId);
        }
        return true;
    }
    // Every chunk is in: install what is there once it checks out, else fetch it again.
    if (!Exists(FilePath()) && !Exists(PartialPath())) {
        Restart(fileId);
        return true;
    }
    if (!RunInstaller()) {
        // A file that failed its checks is gone: fetch it again.
        if (m_failure == EUpdateFailure::Damaged || m_failure == EUpdateFailure::Unsigned) Restart(fileId);
        return true;
    }
    m_host.EndProgram();
    return true;
}

bool CUpdateDownloader::AppendChunk(const std::uint8_t* bytes, std::uint32_t length)
{
    if (!HasSafeStoredName()) return false;
    HANDLE file = CreateFileW(PartialPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    SetFilePointer(file, 0, nullptr, FILE_END);
    // Never writes past the announced size: with 900 of 1000 bytes present, a chunk of 300 adds
    // only 100. Once the file is full the count is 0 and the call still succeeds.
    const std::int64_t missing = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_fileSize) - size);
    const DWORD count = static_cast<DWORD>(std::min<std::int64_t>(length, missing));
    DWORD written = 0;
    // The flush is part of success, so that the bytes are written out before the caller records
    // the chunk as received.
    const bool wrote = (count == 0 || (WriteFile(file, bytes, count, &written, nullptr) && written == count)) &&
                       FlushFileBuffers(file);
    m_partialBytes = size + written;
    CloseHandle(file);
    return wrote;
}

bool CUpdateDownloader::RunInstaller()
{
    // Stands for the returns below that set no reason of their own, such as a failed rename.
    m_failure = EUpdateFailure::NotStarted;
    if (!HasSafeStoredName()) return false;
    const std::u16string path = FilePath();
    if (Exists(PartialPath())) {
        // A finished partial file becomes the file only when it checks out.
        if (!IsVerified(PartialPath())) {
            Discard();
            return false;
        }
        // MoveFileW does not replace an existing file, so an older one has to go first.
        DeleteFileW(path.c_str());
        if (!MoveFileW(PartialPath().c_str(), path.c_str())) return false;
    }
    // Checks the file under its final name, which also covers a run that finds no partial file,
    // only one renamed earlier.
    if (!IsVerified(path)) {
        Discard();
        return false;
    }
    m_failure = EUpdateFailure::NotStarted;
    // When the installer cannot be started the file and the state stay, so the next Start can try
    // again without a download.
    if (!m_host.StartInstaller(path)) return false;
    m_failure = EUpdateFailure::None;
    return true;
}
