// The clearly-labelled test key of update packages (tools/kuvo-server/update-test-key.txt): the
// tests sign with it and make the installer and the game trust it through KUVO_UPDATE_KEY.
#pragma once

#include "platform/update_package.h"

#include <sodium.h>

#include <string>

inline std::string TestUpdateKeyFile()
{
    return KUVO_UPDATE_TEST_KEY_FILE;
}

inline UpdateSigningKey TestUpdateSigningKey()
{
    return ReadUpdateSigningKeyFile(TestUpdateKeyFile()).value_or(UpdateSigningKey {});
}

// The public half, as the setting KUVO_UPDATE_KEY holds it.
inline std::string TestUpdatePublicKeyHex()
{
    const UpdateSigningKey key = TestUpdateSigningKey();
    char hex[2 * 32 + 1];
    sodium_bin2hex(hex, sizeof hex, key.data() + 32, 32);
    return hex;
}
