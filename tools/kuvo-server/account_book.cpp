#include "tools/kuvo-server/account_book.h"

#include <sodium.h>

#include <fstream>
#include <sstream>

namespace {

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool CAccountBook::Load(const std::string& path)
{
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        std::string hash;
        if (fields >> name >> hash) m_hashes[name] = hash;
    }
    return true;
}

bool CAccountBook::Verify(const std::string& name, const std::string& password) const
{
    const auto found = m_hashes.find(name);
    if (found == m_hashes.end() || !SodiumReady()) return false;
    return crypto_pwhash_str_verify(found->second.c_str(), password.data(), password.size()) == 0;
}

std::string CAccountBook::HashPassword(const std::string& password, EHashCost cost)
{
    if (!SodiumReady()) return {};
    char hash[crypto_pwhash_STRBYTES];
    const unsigned long long ops = cost == EHashCost::Minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const std::size_t memory = cost == EHashCost::Minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(hash, password.data(), password.size(), ops, memory) != 0) return {};
    return hash;
}
