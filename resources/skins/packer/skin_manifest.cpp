/*
 * Turns manifest text into an SManifest, one line at a time. LoadManifestFile reads the file and
 * hands its text to ParseManifest, which splits each line with SplitWords and passes item lines to
 * ParseItem. The helpers report bare messages; ParseManifest puts the line number in front, and
 * LoadManifestFile the path. Recipe parameters stay text here and become numbers only when
 * IntParam or NumberParam asks for them.
 */
#include "resources/skins/packer/skin_manifest.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace skinpack {

std::string SManifestItem::Param(const std::string& key, const std::string& fallback) const
{
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

// The fallback stands in for a missing key only; a value that does not start with a number gives
// 0. Base 0 lets the prefix choose the notation: 0x1F is 31 and 010 is 8.
int SManifestItem::IntParam(const std::string& key, int fallback) const
{
    auto it = params.find(key);
    return it == params.end() ? fallback : static_cast<int>(std::strtol(it->second.c_str(), nullptr, 0));
}

double SManifestItem::NumberParam(const std::string& key, double fallback) const
{
    auto it = params.find(key);
    return it == params.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
}

namespace {

// Splits a line into words; a word in double quotes may hold blanks, and key="value" keeps its
// quotes out of the value. A "#" that starts a word outside quotes starts a comment, so colours
// such as color=#F2D98A need no quotes.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == '#' && !inWord)
            break;
        // A carriage return counts as a blank because the file is read in binary, where CRLF line
        // ends arrive unchanged.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set for an opening quote too, so "" yields an empty word. Quoted and bare parts that
        // touch join up: a"b c"d becomes the one word ab cd.
        inWord = true;
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    if (quoted) {
        error = "unterminated quote";
        return false;
    }
    if (inWord)
        words.push_back(word);
    return true;
}

bool ParseInt(const std::string& text, long& value)
{
    // On empty text strtol stops at the terminator at once, which the test below would accept as
    // 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    // The number must use up the whole text: 12 passes, 12x does not.
    return end && *end == '\0';
}

bool ParseItem(const std::vector<std::string>& words, SManifestItem& item, std::string& error)
{
    if (words.size() < 9) {
        error = "an item needs: item NAME W H X Y KEY ALPHA RECIPE";
        return false;
    }
    item.name = words[1];
    if (item.name.empty() || item.name.size() > 63) {
        error = "item names are 1 to 63 characters";
        return false;
    }
    long numbers[4];
    for (int i = 0; i < 4; ++i) {
        if (!ParseInt(words[2 + i], numbers[i])) {
            error = "size and position are whole numbers";
            return false;
        }
    }
    item.width = static_cast<int>(numbers[0]);
    item.height = static_cast<int>(numbers[1]);
    item.x = static_cast<int>(numbers[2]);
    item.y = static_cast<int>(numbers[3]);
    if (item.width <= 0 || item.height <= 0 || item.width > 1024 || item.height > 1024) {
        error = "size out of range";
        return false;
    }
    long key = 0;
    if (words[6] == "none") {
        item.colorKey = kNoColorKey;
    } else if (ParseInt(words[6], key) && key >= 0 && key <= 0xFFFFFF) {
        item.colorKey = static_cast<uint32_t>(key);
    } else {
        error = "colour key is none or 0xBBGGRR";
        return false;
    }
    long alpha = 0;
    if (!ParseInt(words[7], alpha) || alpha < 0 || alpha > 100) {
        error = "alpha is 0 to 100";
        return false;
    }
    item.alpha = static_cast<int>(alpha);
    item.recipe = words[8];
    for (size_t i = 9; i < words.size(); ++i) {
        // Splits at the first "=", so text=a=b stores a=b under text. An empty value is allowed,
        // an empty key is not, and a repeated key keeps its last value.
        size_t eq = words[i].find('=');
        if (eq == std::string::npos || eq == 0) {
            error = "parameters are key=value: " + words[i];
            return false;
        }
        item.params[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return true;
}

}  // namespace

// Adds to the manifest without resetting it, so callers should pass a fresh one. After a failure
// it still holds the items from the lines before the bad one.
bool ParseManifest(const std::string& text, SManifest& manifest, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> names;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::vector<std::string> words;
        std::string wordError;
        if (!SplitWords(line, words, wordError)) {
            error = "line " + std::to_string(lineNumber) + ": " + wordError;
            return false;
        }
        if (words.empty())
            continue;
        if (words[0] == "container") {
            long id = 0;
            if (words.size() < 2 || !ParseInt(words[1], id) || id <= 0 || id > 0xFFFF) {
                error = "line " + std::to_string(lineNumber) + ": container ID [TITLE]";
                return false;
            }
            // The container line may stand before or after the items; a second one replaces id and
            // title but keeps the items. Title words are rejoined with single blanks, so longer
            // gaps survive only inside quotes.
            manifest.resourceId = static_cast<int>(id);
            manifest.title.clear();
            for (size_t i = 2; i < words.size(); ++i)
                manifest.title += (i > 2 ? " " : "") + words[i];
            continue;
        }
        if (words[0] != "item") {
            error = "line " + std::to_string(lineNumber) + ": unknown line kind " + words[0];
            return false;
        }
        SManifestItem item;
        item.line = lineNumber;
        std::string itemError;
        if (!ParseItem(words, item, itemError)) {
            error = "line " + std::to_string(lineNumber) + ": " + itemError;
            return false;
        }
        if (!names.insert(item.name).second) {
            error = "line " + std::to_string(lineNumber) + ": item " + item.name + " appears twice";
            return false;
        }
        manifest.items.push_back(std::move(item));
    }
    // Zero can stand for "no container line" because that line accepts only ids from 1 to 65535.
    if (manifest.resourceId == 0) {
        error = "the manifest names no container id";
        return false;
    }
    return true;
}

bool LoadManifestFile(const std::string& path, SManifest& manifest, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    // An empty file ends up as empty text, which ParseManifest then refuses for its missing
    // container id.
    std::stringstream text;
    text << file.rdbuf();
    if (!ParseManifest(text.str(), manifest, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace skinpack
