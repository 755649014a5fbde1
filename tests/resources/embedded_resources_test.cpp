// The files linked into the program as resources: each starts on a page of its own, so that its
// pages can leave memory once it has been read, and it reads back the same afterwards.
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct SEmbedded {
    UINT id;
    const char16_t* type;
};
const SEmbedded kEmbedded[] = {
    {101, u"SKINDAT"}, {102, u"SKINDAT"}, {105, u"SKINDAT"}, {165, u"SKINDAT"}, {169, u"SOUND"}, {192, u"SOUND"},
};

std::vector<std::uint8_t> BytesOf(HRSRC resource)
{
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, resource)));
    return std::vector<std::uint8_t>(bytes, bytes + SizeofResource(nullptr, resource));
}

}  // namespace

TEST(EmbeddedResources, StartOnAPageAndReadBackTheSameAfterTheirPagesWereReleased)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<std::vector<std::uint8_t>> before;
    for (const SEmbedded& embedded : kEmbedded) {
        SCOPED_TRACE(std::to_string(embedded.id));
        HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(embedded.id)), embedded.type);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(LoadResource(nullptr, resource)) % page, 0u);
        before.push_back(BytesOf(resource));
        EXPECT_GT(before.back().size(), 0u);
    }
    ReleaseProgramResourcePages();
    for (std::size_t i = 0; i < std::size(kEmbedded); ++i) {
        SCOPED_TRACE(std::to_string(kEmbedded[i].id));
        HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(kEmbedded[i].id)), kEmbedded[i].type);
        EXPECT_EQ(BytesOf(resource), before[i]);
    }
}
