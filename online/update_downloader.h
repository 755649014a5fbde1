// Fetches a newer build's installation file chunk by chunk into "\Temp" and hands it to the
// device's installer. The chunks go into a partial file beside the final one ("<name>.part"),
// flushed after every chunk; the registry keeps the progress, so an interrupted download resumes
// at the next chunk (a chunk written but not yet recorded is cut off again). The finished file is
// checked against the size of the offer, against its SHA-256 when the offer gives one, and for
// the signature of an update package by the trusted key (platform/update_package.md), and only
// then renamed to its final name; the installer is started only on a file that passes, with an
// argument list. A file that fails is deleted, so the next offer fetches it again.
#pragma once

#include "online/update_state.h"

#include <cstdint>
#include <string>

class IUpdateHost {
public:
    virtual ~IUpdateHost() = default;
    virtual void RequestChunk(const char* fileId, int chunk) = 0;
    // Starts the installer on the file (a device path); true when the process started.
    virtual bool StartInstaller(const std::u16string& devicePath) = 0;
    // After the installer has started at Start: close the link, drop the downloader, end the game.
    virtual void EndProgram() = 0;
};

// The game's host: requests on CGameApp::m_pNetLink, kuvo-install beside the program.
IUpdateHost& GameUpdateHost();
// The installer program the game's host starts (a host path); empty: kuvo-install beside the program.
void SetInstallerProgram(const std::string& hostPath);

// The most bytes one update chunk brings: the transport decodes an update chunk into a buffer of
// this size.
inline constexpr std::int64_t kMaxUpdateChunkBytes = 5000;

// Whether an offer's chunks can make up its announced size: at least one chunk, none of them
// empty (more chunks than bytes would leave chunks to be asked for without end while the progress
// stays at 0 %), and none holding more than a chunk can bring.
bool IsFillableUpdateOffer(std::int32_t fileSize, std::int32_t chunkCount);

// A file name from the server that may be used in the download folder: 1 to 200 printable ASCII
// characters, no folder separators, no "..", not starting with a dot.
bool IsSafeUpdateFileName(const std::string& name);

// Why the last RunInstaller did not start the installer.
enum class EUpdateFailure {
    None,
    Damaged,      // Not the announced size, or not the announced SHA-256.
    Unsigned,     // Not signed by the trusted key.
    NotStarted,   // The checks passed, the installer did not start.
};

class CUpdateDownloader {
public:
    explicit CUpdateDownloader(IUpdateHost& host = GameUpdateHost());
    virtual ~CUpdateDownloader() = default;

    void SetDirectory(const char16_t* directory);
    void SetFileSize(std::int32_t bytes) { m_fileSize = bytes; }
    // The SHA-256 of the file as 64 hexadecimal digits, when the offer gives one (anything else
    // counts as none): the file must then match it too.
    void SetExpectedDigest(const std::string& hex);
    void SetVersion(std::int32_t build);
    void SetChunkIndex(std::int32_t chunk);
    void SetChunkCount(std::int32_t count);
    void SetFileName(const char* name);
    bool LoadSaveState(bool save);
    const UpdateState& State() const { return m_state; }

    // Resumes or starts the download of a build, or installs a file already complete. False when
    // the offer cannot be used (an unsafe file name); nothing is requested then.
    bool Start(std::int32_t build, const char* fileId, const char* fileName);
    // Appends the bytes of the next chunk to the partial file, cut to the announced size. False
    // when the file can be neither opened nor created, or the bytes could not all be written.
    bool AppendChunk(const std::uint8_t* bytes, std::uint32_t length);
    // Checks the finished file, gives it its final name and starts the installer; true when it
    // started. Otherwise LastFailure tells why.
    bool RunInstaller();
    EUpdateFailure LastFailure() const { return m_failure; }

    std::u16string FilePath() const;     // "<directory>\<name>"
    std::u16string PartialPath() const;  // "<directory>\<name>.part"

private:
    bool HasSafeStoredName() const;
    // Whether the file at the path has the announced size, the offer's digest when it gave one,
    // and the trusted signature; notes the failure when not.
    bool IsVerified(const std::u16string& path);
    // Drops a file that failed its checks, so the next offer fetches it again.
    void Discard();
    void StoreChunk(std::int32_t chunk);
    void Restart(const char* fileId);

    IUpdateHost& m_host;
    std::int32_t m_fileSize = 0;
    std::u16string m_directory;
    std::string m_digest;
    UpdateState m_state;
    std::uint32_t m_partialBytes = 0;  // Size of the partial file after the last append.
    EUpdateFailure m_failure = EUpdateFailure::None;
};
