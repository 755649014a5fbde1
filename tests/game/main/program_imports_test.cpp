// The program takes one thing from the transport library at load time, the client's default
// constructor; everything else of the client is reached through its interface, and the message
// model is the program's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace {

std::filesystem::path BinaryFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The dynamic symbols nm lists with the given option, by their mangled names.
std::set<std::string> DynamicSymbols(const std::string& option, const std::filesystem::path& file)
{
    std::set<std::string> symbols;
    const std::string command = "nm -D " + option + " '" + file.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        const std::size_t space = text.rfind(' ');
        symbols.insert(space == std::string::npos ? text : text.substr(space + 1));
    }
    pclose(pipe);
    return symbols;
}

}  // namespace

TEST(ProgramImports, OnlyTheClientsConstructorComesFromTheTransportLibrary)
{
    const std::set<std::string> needed = DynamicSymbols("--undefined-only", BinaryFolder() / "Kuvo");
    const std::set<std::string> offered = DynamicSymbols("--defined-only", BinaryFolder() / "libTransport.so");
    ASSERT_FALSE(needed.empty());
    ASSERT_FALSE(offered.empty());
    std::set<std::string> fromTransport;
    for (const std::string& symbol : needed)
        if (offered.count(symbol) != 0) fromTransport.insert(symbol);
    EXPECT_EQ(fromTransport, std::set<std::string>{"_ZN10CNetClientC1Ev"});
}
