// The table outline with the pocket jaws.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct CTableVertex {
    float x = 0.0f;
    float y = 0.0f;
};

inline constexpr int kOutlineVertexCount = 28;

// Edge k runs from vertex k to vertex (k + 1) mod 28.
inline constexpr std::array<CTableVertex, kOutlineVertexCount> kTableOutline{{
    {24, 35}, {9, 19}, {20, 8}, {36, 24}, {145, 24}, {150, 17}, {150, 7},
    {167, 7}, {169, 17}, {175, 24}, {283, 24}, {296, 7}, {310, 19}, {296, 35},
    {296, 139}, {310, 150}, {297, 165}, {283, 149}, {175, 149}, {169, 156}, {169, 164},
    {150, 164}, {150, 157}, {145, 149}, {36, 149}, {21, 165}, {8, 151}, {24, 139},
}};

// The straight cushion lines are kCushionSegments (engine/shot_geometry.h), shared with the bank shots.

// Every edge of the outline lies on or outside this rectangle (the straight cushion lines), so a
// probe that stays strictly inside it meets no edge.
struct CTableArea {
    float left;
    float top;
    float right;
    float bottom;
};
inline constexpr CTableArea kOutlineFreeArea{24.0f, 24.0f, 296.0f, 149.0f};

struct TablePolygon {
    std::int32_t closed = 1;
    std::int32_t vertexCount = 0;
    std::int32_t offsetX = 0;  // Added to every vertex.
    std::int32_t offsetY = 0;
    std::vector<CTableVertex> vertices;
};
