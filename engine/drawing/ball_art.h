// The balls' pictures from the main skin container: which texture a ball of a colour and kind
// uses, and the shared lighting picture with its rim mask. The cache owns the row tables the balls
// point into, so it must outlive every ball and recorded step drawn with them.
#pragma once

#include "engine/ball.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CKtSkinData;

// The skin item of a ball's texture; empty for a white ball that is not the cue ball or an
// unknown colour.
std::string_view TextureItemFor(std::int32_t colour, std::int32_t kind);

class CBallArtCache {
public:
    explicit CBallArtCache(CKtSkinData& skin) : m_skin(skin) {}

    // Points the ball's pictures at its texture and the lighting picture. False, with the pictures
    // cleared (the ball is then not drawn), when an item is missing.
    bool LoadTextures(CBall& ball);

private:
    struct Picture {
        std::vector<std::uint8_t*> rows;
        int width = 0;
        int height = 0;
    };

    Picture* Load(std::string_view item);

    CKtSkinData& m_skin;
    std::map<std::string, Picture, std::less<>> m_pictures;
    bool m_rimMaskBuilt = false;
};
