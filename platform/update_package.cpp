/*
 * Builds and checks signed update packages with libsodium's detached Ed25519 signatures, and reads
 * the keys for both from hexadecimal text. A check first looks at the length and the mark, then
 * verifies the signature over the bytes behind the header; without a key argument it uses the one
 * TrustedUpdateKey answers. Failures come back as empty results or as a check value, not as
 * exceptions of this code's own.
 */
#include "platform/update_package.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

constexpr std::uint8_t kMagic[kUpdatePackageMagicBytes] = {'K', 'U', 'V', 'O', 'P', 'K', 'G', '1'};
// The header spells these sizes out as plain numbers; the build stops here if they differ from
// libsodium's.
static_assert(kUpdatePackageSignatureBytes == crypto_sign_BYTES);
static_assert(sizeof(UpdatePublicKey) == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof(UpdateSigningKey) == crypto_sign_SECRETKEYBYTES);

// The public key of the game's release signing key. Its secret half is kept by whoever signs
// releases and never in this repository.
constexpr char kReleaseKey[] = "cf40a02bbf27ee2f08f0a3e055ea8fde48f66007b2cc980c3289b83d5de22bc0";

// Accepts exactly 2 * N digits and nothing around them: for N = 32, a 64-digit line with a
// trailing blank or carriage return has 65 characters and is refused.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> FromHex(const std::string& hex)
{
    std::array<std::uint8_t, N> bytes {};
    std::size_t length = 0;
    if (hex.size() != 2 * N ||
        sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0 || length != N)
        return std::nullopt;
    return bytes;
}

// sodium_init answers 1 when it has already run, so calling this before each use is fine; only a
// negative answer is a failure.
bool Ready()
{
    return sodium_init() >= 0;
}

}  // namespace

std::vector<std::uint8_t> MakeUpdatePackage(std::span<const std::uint8_t> payload, const UpdateSigningKey& key)
{
    std::vector<std::uint8_t> package(kUpdatePackageHeaderBytes + payload.size());
    std::memcpy(package.data(), kMagic, sizeof kMagic);
    if (!payload.empty()) std::memcpy(package.data() + kUpdatePackageHeaderBytes, payload.data(), payload.size());
    if (!Ready()) return {};
    // The signature covers the payload alone and goes between the mark and the payload, at bytes 8
    // to 71.
    crypto_sign_detached(package.data() + sizeof kMagic, nullptr, payload.data(), payload.size(), key.data());
    return package;
}

EPackageCheck CheckUpdatePackage(std::span<const std::uint8_t> package, const UpdatePublicKey& key)
{
    // The length test comes first so that memcmp and the signature read stay inside the package.
    // Exactly 72 bytes pass as a package with an empty payload.
    if (package.size() < kUpdatePackageHeaderBytes || std::memcmp(package.data(), kMagic, sizeof kMagic) != 0)
        return EPackageCheck::NotAPackage;
    // If the library cannot start, nothing was verified, so the answer must not be Signed.
    if (!Ready()) return EPackageCheck::BadSignature;
    const std::span<const std::uint8_t> payload = UpdatePackagePayload(package);
    const bool good = crypto_sign_verify_detached(package.data() + sizeof kMagic, payload.data(), payload.size(), key.data()) == 0;
    return good ? EPackageCheck::Signed : EPackageCheck::BadSignature;
}

EPackageCheck CheckUpdatePackage(std::span<const std::uint8_t> package)
{
    const std::optional<UpdatePublicKey> key = TrustedUpdateKey();
    return key ? CheckUpdatePackage(package, *key) : EPackageCheck::NoTrustedKey;
}

// The result is a view into the caller's bytes and lasts only as long as they do. Only the length
// is looked at here; CheckUpdatePackage judges the mark and the signature.
std::span<const std::uint8_t> UpdatePackagePayload(std::span<const std::uint8_t> package)
{
    if (package.size() < kUpdatePackageHeaderBytes) return {};
    return package.subspan(kUpdatePackageHeaderBytes);
}

const char* DescribePackageCheck(EPackageCheck check)
{
    switch (check) {
    case EPackageCheck::Signed:
        return "signed by the trusted key";
    case EPackageCheck::NotAPackage:
        return "not a signed update package";
    case EPackageCheck::BadSignature:
        return "its signature does not match the trusted key";
    case EPackageCheck::NoTrustedKey:
        return "the trusted key setting KUVO_UPDATE_KEY is not a key";
    }
    return "unknown";
}

std::optional<UpdatePublicKey> ReadUpdatePublicKey(const std::string& hex)
{
    return FromHex<sizeof(UpdatePublicKey)>(hex);
}

std::optional<UpdatePublicKey> TrustedUpdateKey()
{
    const char* setting = std::getenv("KUVO_UPDATE_KEY");
    // A setting that is present but malformed gives no key instead of falling back to the built-in
    // one.
    return ReadUpdatePublicKey(setting != nullptr ? setting : kReleaseKey);
}

std::optional<UpdateSigningKey> ReadUpdateSigningKeyFile(const std::string& hostPath)
{
    std::ifstream file(hostPath);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') continue;
        const auto seed = FromHex<crypto_sign_SEEDBYTES>(line);
        // The first line that is neither empty nor a comment decides: if it is no seed, later
        // lines are not tried.
        if (!seed || !Ready()) return std::nullopt;
        UpdatePublicKey publicKey {};
        UpdateSigningKey secretKey {};
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed->data());
        return secretKey;
    }
    return std::nullopt;
}
