// Build step: turns the help text (UTF-8 mark-up) into a C++ source that registers it with the
// program's resource table as resource TEXT 148 in UTF-16LE with a byte-order mark, the form the
// help screen reads. Usage: make_help_text <help.markup> <out.cpp>
#include "resources/strict_utf8.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Decodes UTF-8 into UTF-16 code units, refusing malformed or overlong sequences and surrogates.
bool DecodeUtf8(const std::string& bytes, std::u16string* out)
{
    std::u32string codes;
    if (!DecodeStrictUtf8(bytes, &codes)) return false;
    for (char32_t code : codes) {
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_help_text <help.markup> <out.cpp>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text = u"\uFEFF";
    if (!DecodeUtf8(bytes, &text)) {
        std::cerr << argv[1] << ": not valid UTF-8\n";
        return 1;
    }

    std::ostringstream out;
    out << "// Generated from resources/help/help.markup; edit that file instead.\n"
        << "#include \"platform/resource_table.h\"\n\nnamespace {\n\n"
        << "const unsigned char kHelpText[] = {";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 8 == 0) out << "\n   ";
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, " 0x%02X, 0x%02X,", static_cast<unsigned>(text[i] & 0xFF),
                      static_cast<unsigned>(text[i] >> 8));
        out << buffer;
    }
    out << "\n};\n\nconst CResourceRegistrar s_helpText(u\"TEXT\", 148, kHelpText, sizeof kHelpText);\n\n"
        << "}  // namespace\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
