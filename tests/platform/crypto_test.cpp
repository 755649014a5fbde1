/*
 * Exercises CryptProtectData and CryptUnprotectData through two small wrappers that turn blobs
 * into vectors and failure into an empty optional. Data is sealed under one device root, opened
 * there, and then refused under a second one. Altered input and different entropy must be refused
 * as well. Both tests set up a CDeviceRootEnv before the first seal, and the key file is then
 * expected in the device's system folder.
 */
#include "platform/crypto.h"

#include "platform/device_root.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Takes plain by value because DATA_BLOB wants a pointer to writable bytes. The sealed bytes are
// copied before LocalFree releases the buffer the call returned.
std::optional<std::vector<BYTE>> Protect(std::vector<BYTE> plain, DATA_BLOB* entropy = nullptr)
{
    DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
    DATA_BLOB out;
    if (!CryptProtectData(&in, u"password", entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return std::nullopt;
    std::vector<BYTE> sealed(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return sealed;
}

std::optional<std::vector<BYTE>> Unprotect(std::vector<BYTE> sealed, DATA_BLOB* entropy = nullptr)
{
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    DATA_BLOB out;
    // Starts as a non-null pointer, so the null check below proves that the call itself cleared
    // it.
    LPWSTR description = reinterpret_cast<LPWSTR>(&in);
    if (!CryptUnprotectData(&in, &description, entropy, nullptr, nullptr, 0, &out)) return std::nullopt;
    EXPECT_EQ(description, nullptr);
    std::vector<BYTE> plain(out.pbData, out.pbData + out.cbData);
    LocalFree(out.pbData);
    return plain;
}

}  // namespace

TEST(DataProtection, SealsSoOnlyThisDeviceOpens)
{
    // A password as the settings seal it: its UTF-16 units without the terminator.
    const std::u16string text = u"secret password";
    std::vector<BYTE> password;
    for (char16_t unit : text) {
        // Low byte first: 's' is 0x0073 and becomes 73 00.
        password.push_back(static_cast<BYTE>(unit & 0xFF));
        password.push_back(static_cast<BYTE>(unit >> 8));
    }
    std::vector<BYTE> sealed;
    {
        CDeviceRootEnv device;
        auto protectedBlob = Protect(password);
        ASSERT_TRUE(protectedBlob.has_value());
        sealed = *protectedBlob;
        EXPECT_EQ(std::search(sealed.begin(), sealed.end(), password.begin(), password.end()), sealed.end())
            << "the text never appears in clear";
        EXPECT_EQ(Unprotect(sealed), password);
        EXPECT_NE(Protect(password), sealed) << "every seal takes a fresh nonce";

        struct stat info{};
        ASSERT_EQ(stat((DeviceSystemFolder() + "/device.key").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        struct Case { const char* name; std::vector<BYTE> blob; };
        std::vector<BYTE> flipped = sealed;
        // One changed bit in the last byte must be enough to have the blob refused.
        flipped.back() ^= 1;
        const Case refused[] = {
            {"altered", flipped},
            {"cut short", std::vector<BYTE>(sealed.begin(), sealed.begin() + 20)},
            {"not sealed at all", password},
            {"empty", {}},
        };
        for (const Case& row : refused) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(Unprotect(row.blob), std::nullopt);
        }
        EXPECT_EQ(Unprotect(*Protect({})), std::vector<BYTE>{}) << "an empty text seals and opens";
    }
    // The first device ended with the block above; sealed was declared outside it so that the blob
    // outlives its device.
    CDeviceRootEnv otherDevice;
    EXPECT_EQ(Unprotect(sealed), std::nullopt) << "another device's key does not open it";
}

TEST(DataProtection, EntropyMustMatch)
{
    CDeviceRootEnv device;
    std::vector<BYTE> salt = Bytes("salt");
    std::vector<BYTE> pepper = Bytes("pepper");
    // The lengths count the characters without a terminator: 4 for salt, 6 for pepper.
    DATA_BLOB saltBlob{4, salt.data()};
    DATA_BLOB pepperBlob{6, pepper.data()};
    const auto sealed = Protect(Bytes("text"), &saltBlob);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(Unprotect(*sealed, &saltBlob), Bytes("text"));
    EXPECT_EQ(Unprotect(*sealed, &pepperBlob), std::nullopt);
    EXPECT_EQ(Unprotect(*sealed), std::nullopt);
}
