// One table pocket.
#pragma once

#include <array>
#include <cstdint>

// Plain data: a pocket sits at the origin until its position is set.
class CPocket {
public:
    virtual ~CPocket() = default;

    std::int32_t id = 0;  // 0 to 5.
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t radius = 10;
};
