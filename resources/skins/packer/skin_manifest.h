// The text manifest of one skin container: every item with its place, transparency and the recipe
// that draws its picture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace skinpack {

// A colour key as the container stores it (0x00BBGGRR); anything above 0xFFFFFF means no key.
constexpr uint32_t kNoColorKey = 0xFFFFFFFFu;

struct SManifestItem {
    std::string name;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    uint32_t colorKey = kNoColorKey;
    int alpha = 100;
    std::string recipe;
    std::map<std::string, std::string> params;
    int line = 0;  // where the item was written, for error messages

    // A parameter, or the fallback when the manifest does not give it.
    std::string Param(const std::string& key, const std::string& fallback = "") const;
    int IntParam(const std::string& key, int fallback) const;
    double NumberParam(const std::string& key, double fallback) const;
};

struct SManifest {
    int resourceId = 0;
    std::string title;
    std::vector<SManifestItem> items;
};

// Parses manifest text. Lines: "container ID TITLE...", "item "NAME" W H X Y KEY ALPHA RECIPE
// [key=value ...]", blank lines and "#" comments. Answers false with a message naming the line
// on any malformed line or repeated item name.
bool ParseManifest(const std::string& text, SManifest& manifest, std::string& error);

bool LoadManifestFile(const std::string& path, SManifest& manifest, std::string& error);

}  // namespace skinpack
