// Registered accounts of the loopback server, read from a text file: one account per line, the
// name and the password's hash separated by a blank; "#" starts a comment. Passwords are stored
// only as libsodium password hashes (Argon2id strings), never in clear.
#pragma once

#include <map>
#include <string>

class CAccountBook {
public:
    enum class EHashCost { Interactive, Minimal };  // Minimal is for test fixtures only.

    // False when the file cannot be read; malformed lines are skipped.
    bool Load(const std::string& path);
    void Add(const std::string& name, const std::string& hash) { m_hashes[name] = hash; }
    bool Verify(const std::string& name, const std::string& password) const;
    bool Has(const std::string& name) const { return m_hashes.count(name) != 0; }

    // The hash line for a password, or an empty text when hashing fails.
    static std::string HashPassword(const std::string& password, EHashCost cost = EHashCost::Interactive);

private:
    std::map<std::string, std::string> m_hashes;
};
