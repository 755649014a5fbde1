// Build step: turns the string table text (strings.txt) into a C++ source that registers every
// text with the program's resource table. Usage: make_string_table <strings.txt> <out.cpp>
#include "resources/strict_utf8.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct SEntry {
    unsigned long id = 0;
    std::u32string text;
};

// The false return lets a caller report and give up in one statement; main also stores it straight
// into its ok flag.
bool Fail(const std::string& file, int lineNumber, const std::string& why)
{
    std::cerr << file << ":" << lineNumber << ": " << why << "\n";
    return false;
}

// Accepts digits, optional spaces, then a quoted text that must run to the last character, so a
// blank after the closing quote is refused. On failure the entry may be partly filled, and main
// drops it.
bool ParseLine(const std::string& file, int lineNumber, const std::string& line, SEntry* entry)
{
    std::size_t pos = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') ++pos;
    // The five-digit cap also keeps std::stoul from overflowing: 99999 still converts and is then
    // turned down by the range test.
    if (pos == 0 || pos > 5) return Fail(file, lineNumber, "expected an id of 1 to 5 digits");
    entry->id = std::stoul(line.substr(0, pos));
    if (entry->id > 0xFFFF) return Fail(file, lineNumber, "id above 65535");
    while (pos < line.size() && line[pos] == ' ') ++pos;
    // The length test stops a lone quote from serving as both opening and closing one. For 12 "
    // the quote is at 3 and the size is 4, less than 5; without the test the length 4 - 3 - 2
    // would wrap round.
    if (pos >= line.size() || line[pos] != '"' || line.size() < pos + 2 || line.back() != '"')
        return Fail(file, lineNumber, "expected the text in double quotes");
    const std::string quoted = line.substr(pos + 1, line.size() - pos - 2);
    std::string raw;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '"') return Fail(file, lineNumber, "unescaped quote inside the text");
        if (quoted[i] != '\\') {
            raw.push_back(quoted[i]);
            continue;
        }
        // Reached when the line's last quote was itself escaped: the quote was taken off as the
        // closing one and only its backslash is left.
        if (++i >= quoted.size()) return Fail(file, lineNumber, "backslash at the end of the text");
        switch (quoted[i]) {
        case 'n': raw.push_back('\n'); break;
        case '\\': raw.push_back('\\'); break;
        case '"': raw.push_back('"'); break;
        default: return Fail(file, lineNumber, std::string("unknown escape \\") + quoted[i]);
        }
    }
    // Escapes can be resolved on bytes before decoding, because every byte of a multi-byte UTF-8
    // sequence is 0x80 or above and cannot look like a quote or backslash.
    if (!DecodeStrictUtf8(raw, &entry->text)) return Fail(file, lineNumber, "text is not valid UTF-8");
    return true;
}

// The text as a C++ UTF-16 literal body: plain ASCII as it is, everything else as \u / \U escapes.
std::string Literal(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        char buffer[16];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x80) {
            // A hex escape swallows all hex digits after it, so the literal is closed and
            // reopened: newline then A gives \x0A" u"A, not \x0AA.
            std::snprintf(buffer, sizeof buffer, "\\x%02X\" u\"", static_cast<unsigned>(c));
            out += buffer;
        } else if (c < 0x10000) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_string_table <strings.txt> <out.cpp>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    std::vector<SEntry> entries;
    std::set<unsigned long> ids;
    std::string line;
    int lineNumber = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Binary mode keeps the carriage return of a CRLF line, which would otherwise hide the
        // closing quote from ParseLine.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        SEntry entry;
        // Reading goes on after a bad line, so one run reports the first fault of each.
        if (!ParseLine(argv[1], lineNumber, line, &entry)) {
            ok = false;
            continue;
        }
        if (!ids.insert(entry.id).second) ok = Fail(argv[1], lineNumber, "id given twice");
        entries.push_back(std::move(entry));
    }
    // The output is opened only after this point, so bad input leaves an existing file as it was.
    if (!ok) return 1;

    std::ostringstream out;
    out << "// Generated from resources/strings/strings.txt; edit that file instead.\n"
        << "#include \"platform/resource_table.h\"\n\nnamespace {\n\n"
        << "const SStringTableEntry kStrings[] = {\n";
    for (const SEntry& entry : entries)
        out << "    {" << entry.id << ", u\"" << Literal(entry.text) << "\"},\n";
    out << "};\n\nconst CStringTableRegistrar s_strings(kStrings, sizeof kStrings / sizeof kStrings[0]);\n\n"
        << "}  // namespace\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
