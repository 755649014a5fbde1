// Registered accounts of the loopback server, read from a text file: one account per line, the
// name (printable 7-bit text without blanks, as a login name holds) and the password's hash separated by a blank;
// "#" starts a comment. Passwords are stored
// only as libsodium password hashes (Argon2id strings), never in clear.
#pragma once

#include "transport/protocol/login_text_rule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

class CAccountBook {
public:
    enum class EHashCost { Interactive, Minimal };  // Minimal is for test fixtures only.

    // What keeps the file from being used, naming its line, or an empty text once every account
    // is read. A file that is not a regular file, holds no account, or has a line that is not a
    // name and a usable hash is refused whole: a server that quietly lost its accounts, or hangs
    // on a hash that takes hours to check, is worse than one that does not start.
    std::string Load(const std::string& path);
    void Add(const std::string& name, const std::string& hash) { m_hashes[name] = hash; }
    // Makes the hash that unknown names are checked against, at the cost most accounts have: call
    // once every account is in, before the first check.
    void PrepareUnknownNameCheck();
    // Whether the password matches the hash; false for a hash that cannot be checked.
    using HashCheck = std::function<bool(const std::string& hash, const std::string& password)>;
    // Runs one hash check whether or not the name is known, so that the time an answer takes does
    // not tell which names exist; by check when given, here otherwise.
    bool Verify(const std::string& name, const std::string& password, const HashCheck& check = {}) const;
    bool Has(const std::string& name) const { return m_hashes.count(name) != 0; }
    // Whether a check of the name costs what a check of an unknown name does (true for an unknown
    // name).
    bool CostsAsUnknownNames(const std::string& name) const;
    // Checks run against accounts' hashes, and against the hash unknown names are checked against.
    std::uint64_t HashChecks() const { return m_hashChecks; }
    std::uint64_t UnknownNameChecks() const { return m_unknownNameChecks; }

    // The hash line for a password, or an empty text when hashing fails.
    static std::string HashPassword(const std::string& password, EHashCost cost = EHashCost::Interactive);
    // Why no device could log in with the text as a name or password, by that one's rule (what
    // names it in the answer: "name bob"), or an empty text.
    static std::string LoginTextRefusal(const CLoginTextRule& rule, const std::string& what, const std::string& text);
    // Why a hash line cannot be used (not an Argon2id line, or a cost outside the bounds below), or
    // an empty text.
    static std::string HashProblem(const std::string& hash);

    // Bounds on a hash's cost: the hashes --hash-password writes (t = 2, m = 64 MiB, about 0.1 s a
    // check) fit four times over; a check never takes more than about half a second.
    static constexpr unsigned long long kMaxPasses = 10;
    static constexpr unsigned long long kMinMemoryKiB = 8;
    static constexpr unsigned long long kMaxMemoryKiB = 256 * 1024;
    static constexpr unsigned long long kMaxPassesTimesMemoryKiB = 512 * 1024;

private:
    std::string LineProblem(const std::string& line, std::string* name, std::string* hash) const;
    bool CheckHash(const std::string& hash, const std::string& password) const;

    std::map<std::string, std::string> m_hashes;
    std::string m_unknownNameHash;
    std::pair<unsigned long long, unsigned long long> m_unknownNameCost;  // Passes and KiB.
    mutable std::atomic<std::uint64_t> m_hashChecks = 0;
    mutable std::atomic<std::uint64_t> m_unknownNameChecks = 0;
};
