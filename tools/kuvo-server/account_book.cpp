/*
 * Reads account lines into a map from name to password hash and checks logins against it through
 * libsodium. Load passes each line through LineProblem, which holds the name to the login text
 * rule and the hash to HashProblem, so the cost of a stored hash is bounded before any login makes
 * the server pay it. PrepareUnknownNameCheck then builds a decoy hash from the costs found in the
 * map, and Verify spends that decoy on names the map lacks. Changing the accounts afterwards can
 * leave the decoy's cost out of step with them.
 */
#include "tools/kuvo-server/account_book.h"

#include "transport/protocol/login_text_rule.h"

#include <sodium.h>

#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace {

constexpr std::string_view kHashStart = "$argon2id$v=19$m=";

struct HashCost {
    unsigned long long passes = 0;
    unsigned long long memoryKiB = 0;
    unsigned long long lanes = 0;
};

bool SodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The static runs it once, even when several threads arrive together.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads the digits at the front of text into number and moves past them and the separator after.
bool TakeNumber(std::string_view& text, unsigned long long* number, std::string_view separator)
{
    // from_chars takes no sign or leading blank for an unsigned number and reports overflow as an
    // error. With the separator ",t=", the text "65536,t=2,p=1$" gives 65536 and leaves "2,p=1$".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.starts_with(separator)) return false;
    text.remove_prefix(separator.size());
    return true;
}

// libsodium reads a hash from a buffer of its full size.
using HashBuffer = std::array<char, crypto_pwhash_STRBYTES>;

bool ToBuffer(const std::string& hash, HashBuffer* buffer)
{
    // A hash that fills the whole buffer is refused too, since the terminating zero needs the last
    // byte.
    if (hash.size() >= buffer->size()) return false;
    buffer->fill('\0');
    std::memcpy(buffer->data(), hash.data(), hash.size());
    return true;
}

bool ReadCost(const std::string& hash, HashCost* cost)
{
    std::string_view text = hash;
    if (!text.starts_with(kHashStart)) return false;
    text.remove_prefix(kHashStart.size());
    return TakeNumber(text, &cost->memoryKiB, ",t=") && TakeNumber(text, &cost->passes, ",p=") &&
           TakeNumber(text, &cost->lanes, "$");
}

// Whether libsodium reads the salt and the digest.
bool IsWellFormed(const std::string& hash, const HashCost& cost)
{
    // The hash is compared with its own cost, so the answer depends on its form alone: -1 means
    // libsodium cannot parse it. The limit is in bytes, hence the factor 1024; HashProblem has
    // bounded memoryKiB before this multiplication.
    HashBuffer buffer;
    return ToBuffer(hash, &buffer) &&
           crypto_pwhash_str_needs_rehash(buffer.data(), cost.passes, cost.memoryKiB * 1024) != -1;
}

std::string HashWith(const std::string& password, unsigned long long passes, std::size_t memoryBytes)
{
    if (!SodiumReady()) return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), passes, memoryBytes) != 0) return {};
    return hash;
}

bool IsText(const std::string& line)
{
    for (const char character : line) {
        // Bytes from 0x80 up pass, so a comment may hold UTF-8; names are held to the stricter
        // login rule later. A tab passes because it separates fields as a blank does.
        const auto byte = static_cast<unsigned char>(character);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace

std::string CAccountBook::Load(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return path + " is not a readable file";
    std::ifstream file(path);
    if (!file) return "cannot read " + path;
    // Duplicates are looked up here and not in m_hashes, so a name put in earlier by Add is
    // replaced by the file's line instead of being reported.
    std::map<std::string, int> firstLine;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // Edited on another system.
        std::string name;
        std::string hash;
        std::string problem = LineProblem(line, &name, &hash);
        // No problem and no name is how LineProblem reports a blank or comment line.
        if (problem.empty() && name.empty()) continue;
        if (problem.empty() && firstLine.count(name) != 0)
            problem = "the account " + name + " is already on line " + std::to_string(firstLine[name]);
        if (!problem.empty()) return path + " line " + std::to_string(number) + ": " + problem;
        firstLine[name] = number;
        m_hashes[name] = hash;
    }
    // getline stops the loop both at the end of the file and on a read error; without this test a
    // partly read file would pass as complete.
    if (file.bad()) return "cannot read " + path;
    if (m_hashes.empty()) return path + " holds no account";
    return {};
}

std::string CAccountBook::LineProblem(const std::string& line, std::string* name, std::string* hash) const
{
    if (!IsText(line)) return "not text";
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first[0] == '#') return {};  // Blank, or a comment.
    std::string second;
    std::string more;
    // A third field is refused, so a comment cannot follow the hash on an account's line.
    if (!(fields >> second) || fields >> more) return "not a name and a hash separated by a blank";
    if (std::string problem = LoginTextRefusal(CLoginTextRule::UserName(), "name " + first, first); !problem.empty())
        return problem;
    if (std::string problem = HashProblem(second); !problem.empty()) return problem;
    *name = first;
    *hash = second;
    return {};
}

std::string CAccountBook::LoginTextRefusal(const CLoginTextRule& rule, const std::string& what, const std::string& text)
{
    // No device can log in with such a name or password: the game refuses to send it.
    switch (rule.Problem(text)) {
    case ELoginTextProblem::Character:
        return "the " + what + " holds a character other than " + rule.Characters() + ", which no login can carry";
    case ELoginTextProblem::Frame:
        return "the " + what + " cannot travel in a login: its scrambled form would end the login frame early";
    case ELoginTextProblem::None: break;
    }
    return {};
}

std::string CAccountBook::HashProblem(const std::string& hash)
{
    const std::string notAHash = "the hash is not an Argon2id hash as kuvo-server --hash-password prints it";
    HashCost cost;
    if (!SodiumReady()) return "the password hashing library does not start";
    if (!ReadCost(hash, &cost)) return notAHash;
    if (cost.passes < 1 || cost.passes > kMaxPasses)
        return "the hash's t=" + std::to_string(cost.passes) + " is not from 1 to " + std::to_string(kMaxPasses);
    if (cost.memoryKiB < kMinMemoryKiB || cost.memoryKiB > kMaxMemoryKiB)
        return "the hash's m=" + std::to_string(cost.memoryKiB) + " is not from " + std::to_string(kMinMemoryKiB) +
               " to " + std::to_string(kMaxMemoryKiB) + " (KiB)";
    if (cost.lanes != 1) return "the hash's p=" + std::to_string(cost.lanes) + " is not 1";
    // Each factor can be within its own bound and the product still too costly: t=10 with m=262144
    // gives 2621440, over 524288, while t=2 with the same m just fits. The bounds tested above
    // also keep this product from overflowing.
    if (cost.passes * cost.memoryKiB > kMaxPassesTimesMemoryKiB)
        return "the hash's t times m is over " + std::to_string(kMaxPassesTimesMemoryKiB) + " (KiB)";
    if (!IsWellFormed(hash, cost)) return notAHash;
    return {};
}

void CAccountBook::PrepareUnknownNameCheck()
{
    // The cost most accounts have, so that an unknown name takes as long as most known ones. With
    // no account at all there is no name to give away, and the least cost will do.
    std::map<std::pair<unsigned long long, unsigned long long>, int> costs;
    // Hashes whose cost cannot be read, which Add does not prevent, have no say in the choice.
    for (const auto& [name, hash] : m_hashes) {
        HashCost cost;
        if (ReadCost(hash, &cost)) ++costs[{cost.passes, cost.memoryKiB}];
    }
    std::pair<unsigned long long, unsigned long long> common{crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN / 1024};
    int most = 0;
    // The map runs from fewer to more passes, then by memory, and only a higher count replaces the
    // choice, so a tie goes to the earlier pair. One account each at t=2 and t=3 gives t=2.
    for (const auto& [cost, count] : costs)
        if (count > most) {
            common = cost;
            most = count;
        }
    // The decoy's password is random and then dropped, since only the time its check takes
    // matters.
    std::array<unsigned char, 16> secret;
    if (SodiumReady()) randombytes_buf(secret.data(), secret.size());
    m_unknownNameHash = HashWith(std::string(secret.begin(), secret.end()), common.first, common.second * 1024);
    m_unknownNameCost = common;
    sodium_memzero(secret.data(), secret.size());
}

// The result for an unknown name is thrown away, so even a match with the decoy cannot log in. The
// counters are atomic, but the map is read without a lock: no account may be added while checks
// run on other threads.
bool CAccountBook::Verify(const std::string& name, const std::string& password, const HashCheck& check) const
{
    const auto checkHash = [&](const std::string& hash) { return check ? check(hash, password) : CheckHash(hash, password); };
    const auto found = m_hashes.find(name);
    if (found == m_hashes.end()) {
        checkHash(m_unknownNameHash);
        ++m_unknownNameChecks;
        return false;
    }
    ++m_hashChecks;
    return checkHash(found->second);
}

// Lanes are left out of the comparison because HashProblem accepts only p=1. Before
// PrepareUnknownNameCheck the stored cost is 0 and 0, which no usable hash has.
bool CAccountBook::CostsAsUnknownNames(const std::string& name) const
{
    const auto found = m_hashes.find(name);
    HashCost cost;
    return found == m_hashes.end() ||
           (ReadCost(found->second, &cost) && std::make_pair(cost.passes, cost.memoryKiB) == m_unknownNameCost);
}

bool CAccountBook::CheckHash(const std::string& hash, const std::string& password) const
{
    HashBuffer buffer;
    // The decoy is empty until it is prepared, or if hashing it failed; the check then answers
    // false at once, without the usual delay.
    if (!SodiumReady() || !ToBuffer(hash, &buffer) || hash.empty()) return false;
    // libsodium takes the passes and memory from the hash string itself, so the stored line
    // decides how long this call runs.
    return crypto_pwhash_str_verify(buffer.data(), password.data(), password.size()) == 0;
}

std::string CAccountBook::HashPassword(const std::string& password, EHashCost cost)
{
    // The minimal cost is one pass over 8 KiB, exactly the lower bounds HashProblem accepts, so
    // such hashes still load.
    const bool minimal = cost == EHashCost::Minimal;
    return HashWith(password, minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE);
}
