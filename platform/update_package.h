// Update packages: the installation file of a build with an Ed25519 signature in front of it, so
// that the device runs nothing from a download its maker did not sign. The layout and the keys
// are described in update_package.md beside this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// "KUVOPKG1", then the 64-byte signature of the payload, then the payload.
inline constexpr std::size_t kUpdatePackageMagicBytes = 8;
inline constexpr std::size_t kUpdatePackageSignatureBytes = 64;
inline constexpr std::size_t kUpdatePackageHeaderBytes = kUpdatePackageMagicBytes + kUpdatePackageSignatureBytes;

using UpdatePublicKey = std::array<std::uint8_t, 32>;
using UpdateSigningKey = std::array<std::uint8_t, 64>;  // libsodium's secret key: seed and public key.

enum class EPackageCheck {
    Signed,        // Signed by the trusted key: the payload may be installed.
    NotAPackage,   // Too short or without the package's mark: no signature at all.
    BadSignature,  // A signature that the trusted key did not make, or a payload changed since.
    NoTrustedKey,  // The setting of the trusted key cannot be read: nothing is trusted.
};

// Signs the payload and puts the header in front of it.
std::vector<std::uint8_t> MakeUpdatePackage(std::span<const std::uint8_t> payload, const UpdateSigningKey& key);
EPackageCheck CheckUpdatePackage(std::span<const std::uint8_t> package, const UpdatePublicKey& key);
// The same check against the trusted key.
EPackageCheck CheckUpdatePackage(std::span<const std::uint8_t> package);
// The installation file a package carries (empty for what is no package).
std::span<const std::uint8_t> UpdatePackagePayload(std::span<const std::uint8_t> package);
// What a failed check means, for the tools' messages.
const char* DescribePackageCheck(EPackageCheck check);

// The key updates must be signed with: the setting KUVO_UPDATE_KEY (64 hexadecimal digits of an
// Ed25519 public key) or, without it, the built-in key of the game's releases. Nothing when the
// setting is there but is no key.
std::optional<UpdatePublicKey> TrustedUpdateKey();
std::optional<UpdatePublicKey> ReadUpdatePublicKey(const std::string& hex);
// A signing key file: lines starting with "#" are comments, the one other line holds the 64
// hexadecimal digits of the key's seed. Nothing when the file cannot be read or holds no key.
std::optional<UpdateSigningKey> ReadUpdateSigningKeyFile(const std::string& hostPath);
