// "Write beside, flush, rename": a file is replaced by writing the new content into a temporary
// file in the same folder, flushing it to the disk and renaming it over the old name, then flushing
// the folder. Readers and a crash at any moment see the old content or the new one, never a mix.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Creates an empty temporary file beside `leaf` in the folder (any descriptor of it, O_PATH too),
// named so that listings treat it as hidden. Answers its descriptor (-1 on failure) and name.
int CreateTempBeside(int folderFd, const std::string& leaf, std::string* tempName, unsigned mode);
// Flushes the temporary file, renames it over `leaf` and flushes the folder. Closes fd. On failure
// the temporary file is removed and the old file is left as it was.
bool CommitTempBeside(int folderFd, int fd, const std::string& tempName, const std::string& leaf);
// Drops a temporary file that is not wanted after all. Closes fd.
void DiscardTempBeside(int folderFd, int fd, const std::string& tempName);

// Removes the temporary files of `leaf` in the folder (any descriptor of it, O_PATH too) that a
// writer cut short left behind (killed before its rename): those whose writing process no longer
// runs. Answers how many went.
int RemoveStaleTempFiles(int folderFd, const std::string& leaf);
// The same for a device file's folder (a device path, see platform/device_root.h).
int RemoveStaleDeviceTempFiles(std::u16string_view devicePath);

// Replaces a host file with the bytes.
bool WriteFileAtomically(const std::string& hostPath, std::span<const std::uint8_t> bytes, unsigned mode = 0600);
// Replaces a device file with the bytes (a device path, see platform/device_root.h).
bool WriteDeviceFileAtomically(std::u16string_view devicePath, std::span<const std::uint8_t> bytes);
