// One table pocket.
#pragma once

#include <array>
#include <cstdint>

class CPocket {
public:
    virtual ~CPocket() = default;

    std::int32_t id = 0;  // 0 to 5.
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t radius = 10;
};

struct CPocketPlace {
    float x;
    float y;
};

// Pocket ids 0 to 5, each of radius 10.
inline constexpr std::array<CPocketPlace, 6> kPocketPlaces{{
    {22, 21}, {159, 15}, {299, 22}, {161, 158}, {299, 155}, {22, 155},
}};
