/*
 * Makes a uniquely named folder under /tmp on construction and removes it with its contents on
 * destruction, where any error is ignored.
 */
#include "tests/platform/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

CTempDir::CTempDir()
{
    char pattern[] = "/tmp/kuvo-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

CTempDir::~CTempDir()
{
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_path, ignored);
}
