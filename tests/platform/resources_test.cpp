/*
 * Checks the resource and string-table calls against entries that each test registers itself. A
 * registrar object adds bytes or strings to a process-wide table under a type and id, the
 * Win32-style lookups then read them back, and the registrar's destructor takes the entry out
 * again. Lookups therefore have to run while the registrar is in scope. The tests use separate
 * ids, so none depends on what another registered.
 */
#include "platform/resources.h"

#include "platform/resource_table.h"

#include "tests/platform/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Ids from 60000 up stay clear of the program's own resources, which tests may also link.
constexpr std::uint8_t kBlob[] = {1, 2, 3, 4, 5};
// Differs from kBlob in length, 2 bytes against 5, so the size alone tells which of the two a
// lookup found.
constexpr std::uint8_t kOther[] = {9, 9};

}  // namespace

TEST(Resources, FindsRegisteredBlobsByTypeAndId)
{
    // Both blobs share one id, so a lookup that ignored the type would return the wrong bytes for
    // one of them.
    CResourceRegistrar blob(u"SKINDAT", 60001, kBlob, sizeof kBlob);
    CResourceRegistrar other(u"SOUND", 60001, kOther, sizeof kOther);

    struct Case { const char* name; LPCWSTR id; LPCWSTR type; const std::uint8_t* expected; DWORD size; };
    const Case cases[] = {
        {"numeric id", MAKEINTRESOURCEW(60001), u"SKINDAT", kBlob, sizeof kBlob},
        {"type case ignored", MAKEINTRESOURCEW(60001), u"SkinDat", kBlob, sizeof kBlob},
        {"id as #text", u"#60001", u"SKINDAT", kBlob, sizeof kBlob},
        {"same id, other type", MAKEINTRESOURCEW(60001), u"SOUND", kOther, sizeof kOther},
        {"unknown id", MAKEINTRESOURCEW(60002), u"SKINDAT", nullptr, 0},
        {"unknown type", MAKEINTRESOURCEW(60001), u"TEXT", nullptr, 0},
        {"name that is no number", u"#6x", u"SKINDAT", nullptr, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        HRSRC found = FindResourceW(nullptr, row.id, row.type);
        EXPECT_EQ(found != nullptr, row.expected != nullptr);
        // Compares addresses, not contents: the caller gets the registered bytes themselves. For
        // the unknown rows the null handle passes through all three calls and must give null and
        // size 0.
        EXPECT_EQ(LockResource(LoadResource(nullptr, found)), static_cast<const void*>(row.expected));
        EXPECT_EQ(SizeofResource(nullptr, found), row.size);
    }
}

TEST(Resources, RegistrationEndsWithItsRegistrar)
{
    {
        CResourceRegistrar blob(u"TEXT", 60003, kBlob, sizeof kBlob);
        {
            // The later registration of the same type and id hides the earlier one, and its end
            // uncovers it: the size reads 2 here, then 5 after the inner block.
            CResourceRegistrar newer(u"TEXT", 60003, kOther, sizeof kOther);
            EXPECT_EQ(SizeofResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(60003), u"TEXT")), sizeof kOther);
        }
        EXPECT_EQ(SizeofResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(60003), u"TEXT")), sizeof kBlob);
    }
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(60003), u"TEXT"), nullptr);
}

TEST(Resources, ReleasedPagesReadBackTheSameAndOnlyProgramImageBytesAreReleased)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<std::uint8_t> pattern(3 * page + 100);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);

    // Bytes mapped read-only from a file, as the program's own are.
    CTempDir dir;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for mapping.
    std::ofstream(dir.Join("image"), std::ios::binary)
        .write(reinterpret_cast<const char*>(pattern.data()), static_cast<std::streamsize>(pattern.size()));
    const int file = open(dir.Join("image").c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    void* mapped = mmap(nullptr, pattern.size(), PROT_READ, MAP_PRIVATE, file, 0);
    // The mapping stays valid without the descriptor.
    close(file);
    ASSERT_NE(mapped, MAP_FAILED);

    // Writable memory on page boundaries, which a release would wipe.
    auto* writable = static_cast<std::uint8_t*>(std::aligned_alloc(page, 4 * page));
    ASSERT_NE(writable, nullptr);
    std::copy(pattern.begin(), pattern.end(), writable);
    {
        // Only this entry is marked as program image. The block ends both registrations before the
        // memory behind them is freed and unmapped below.
        CResourceRegistrar image(u"SOUND", 60004, mapped, pattern.size(), EResourceBytes::ProgramImage);
        CResourceRegistrar memory(u"SOUND", 60005, writable, pattern.size());
        ReleaseProgramResourcePages();
        ReleaseProgramResourcePages();  // Again, with nothing left to drop.
    }
    // Copying reads every mapped byte, so a dropped page has to come back from the file with its
    // old contents.
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(mapped),
                                        static_cast<const std::uint8_t*>(mapped) + pattern.size()),
              pattern);
    EXPECT_EQ(std::vector<std::uint8_t>(writable, writable + pattern.size()), pattern);
    std::free(writable);
    munmap(mapped, pattern.size());
}

TEST(Resources, LoadStringCopiesAtMostTheBufferLessOne)
{
    const SStringTableEntry entries[] = {{60010, u"Hello"}, {60011, u""}};
    CStringTableRegistrar table(entries, 2);

    struct Case { const char* name; UINT id; int bufferMax; int expected; std::u16string text; };
    const Case cases[] = {
        {"fits", 60010, 16, 5, u"Hello"},
        {"exactly fits with terminator", 60010, 6, 5, u"Hello"},
        {"cut to buffer less one", 60010, 3, 2, u"He"},
        {"room for the terminator only", 60010, 1, 0, u""},
        {"empty text", 60011, 16, 0, u""},
        {"unknown id", 60012, 16, 0, u""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::array<char16_t, 17> buffer;  // One guard character past the largest bufferMax.
        buffer.fill(u'#');
        EXPECT_EQ(LoadStringW(nullptr, row.id, buffer.data(), row.bufferMax), row.expected);
        // Reads up to the terminator, so a missing one would show as trailing '#'. An unknown id
        // must leave an empty string too.
        EXPECT_EQ(std::u16string(buffer.data()), row.text);
        EXPECT_EQ(buffer[static_cast<std::size_t>(row.bufferMax)], u'#') << "nothing written past the buffer";
    }
    char16_t untouched[2] = {u'#', u'#'};
    EXPECT_EQ(LoadStringW(nullptr, 60010, untouched + 1, -1), 0) << "a negative size writes nothing, not even before the buffer";
    EXPECT_EQ(untouched[0], u'#');
    EXPECT_EQ(untouched[1], u'#');
}

TEST(Resources, LoadStringWithoutBufferGivesTheTextItself)
{
    const SStringTableEntry entries[] = {{60020, u"Shared"}};
    CStringTableRegistrar table(entries, 1);
    const char16_t* text = nullptr;
    // With size 0 the buffer argument is the address of a pointer that receives the text, hence
    // the cast; the result is still the length, 6 for "Shared".
    EXPECT_EQ(LoadStringW(nullptr, 60020, reinterpret_cast<LPWSTR>(&text), 0), 6);
    EXPECT_EQ(std::u16string(text), u"Shared");
    const char16_t* missing = u"unchanged";
    EXPECT_EQ(LoadStringW(nullptr, 60021, reinterpret_cast<LPWSTR>(&missing), 0), 0);
}
