/*
 * Checks that a wave source opened from a resource or a device file reports the right length and
 * hands out exactly the bytes of a millisecond range. The tests build waves in memory, open them
 * and drain clips through ReadClip, which calls Read until it returns 0. Refused opens are drained
 * as well, to show that nothing is left to play.
 */
#include "framework/sound/wave_source.h"

#include "platform/files.h"
#include "platform/resource_table.h"
#include "tests/framework/sound/sound_test_support.h"
#include "tests/platform/support/device_root_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

DWORD ReadClip(CKtSoundSource& source, DWORD startMs, DWORD endMs, std::vector<BYTE>* out)
{
    std::vector<BYTE> buffer(4096);
    KtPlayRequest request;
    request.buffer = buffer.data();
    request.startMs = startMs;
    request.endMs = endMs;
    DWORD total = 0;
    for (;;) {
        // Set anew on each pass, so the loop does not rely on what Read leaves there. The position
        // moves on by the count returned, which may be less than asked for.
        request.size = 4096;
        const DWORD n = source.Read(&request);
        if (n == 0) break;
        if (out) out->insert(out->end(), buffer.begin(), buffer.begin() + n);
        request.position += n;
        total += n;
    }
    return total;
}

TEST(WaveSource, ReadsFormatLengthAndClipsFromAResource)
{
    const WAVEFORMATEX mono = PcmFormat(1, 8000, 8);
    static const std::vector<BYTE> wave = MakeWave(mono, CountingBytes(16000));  // 2 s.
    CResourceRegistrar registrar(u"SOUND", 901, wave.data(), wave.size());

    CKtWaveSource source;
    ASSERT_TRUE(source.OpenResource(nullptr, 901, u"SOUND"));
    EXPECT_TRUE(SameWaveFormat(*source.GetFormat(), mono));
    EXPECT_EQ(source.GetLengthMs(), 2000u);
    std::vector<BYTE> clip;
    // At 8000 bytes a second, 1000 ms is byte 8000 and the 500 ms after it are 4000 bytes.
    EXPECT_EQ(ReadClip(source, 1000, 1500, &clip), 4000u);
    EXPECT_EQ(clip, CountingBytes(4000, 8000));

    EXPECT_FALSE(source.OpenResource(nullptr, 902, u"SOUND"));
}

TEST(WaveSource, OpensDeviceFilesAndRefusesMissingOrEmptyOnes)
{
    CDeviceRootEnv root;
    std::filesystem::create_directories(root.Root() + "/My Documents");
    const WAVEFORMATEX stereo = PcmFormat(2, 22050, 16);
    const std::vector<BYTE> wave = MakeWave(stereo, CountingBytes(88200));
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the source opens it.
    std::ofstream(root.Root() + "/My Documents/tone.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    std::ofstream(root.Root() + "/My Documents/empty.wav", std::ios::binary).close();

    CKtWaveSource source;
    ASSERT_TRUE(source.OpenFile(u"\\My Documents\\tone.wav"));
    EXPECT_EQ(source.GetLengthMs(), 1000u);
    EXPECT_EQ(ReadClip(source, 0, 100, nullptr), 8820u);
    EXPECT_FALSE(source.OpenFile(u"\\My Documents\\missing.wav"));
    EXPECT_EQ(ReadClip(source, 0, 100, nullptr), 0u) << "a failed open leaves nothing to play";
    // Opened again so that the empty file, too, has an earlier wave to displace.
    ASSERT_TRUE(source.OpenFile(u"\\My Documents\\tone.wav"));
    EXPECT_FALSE(source.OpenFile(u"\\My Documents\\empty.wav"));
    EXPECT_EQ(ReadClip(source, 0, 100, nullptr), 0u);
}

TEST(WaveSource, DamagedHeadersNeverReadOutsideTheData)
{
    const WAVEFORMATEX mono = PcmFormat(1, 8000, 8);
    const std::vector<BYTE> good = MakeWave(mono, CountingBytes(800));
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool opens;
        DWORD clipBytes;  // Of the clip 0..100 ms.
    };
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::vector<BYTE> bytes = good;
        // Little-endian, as RIFF sizes are: 0x7FFFFFF0 is stored as F0 FF FF 7F.
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
        return bytes;
    };
    // Offsets follow the 44-byte header: 16 is the format chunk's size, 28 the byte rate, 40 the
    // data size. The samples last 100 ms at 8000 bytes a second, so the intact clip gives all 800.
    // Where the data size exceeds what is present, the clip ends with the bytes there are, 100 in
    // the last row.
    const Case cases[] = {
        {"intact", good, true, 800},
        {"cut inside the format", std::vector<BYTE>(good.begin(), good.begin() + 30), false, 0},
        {"format chunk larger than the file", patched(16, 0x7FFFFFF0), false, 0},
        {"format chunk too small", patched(16, 8), false, 0},
        {"data chunk claims more than there is", patched(40, 0xFFFFFFFF), true, 800},
        {"no byte rate", patched(28, 0), false, 0},
        {"cut inside the samples", std::vector<BYTE>(good.begin(), good.begin() + 44 + 100), true, 100},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CResourceRegistrar registrar(u"SOUND", 903, row.bytes.data(), row.bytes.size());
        CKtWaveSource source;
        EXPECT_EQ(source.OpenResource(nullptr, 903, u"SOUND") != 0, row.opens);
        EXPECT_EQ(ReadClip(source, 0, 100, nullptr), row.clipBytes);
    }
}

}  // namespace
