// Feeds arbitrary bytes to the WAVE source as a resource: it must open or refuse, and every clip it
// reads must come from inside the bytes and fit the buffer it was given.
#include "framework/sound/wave_source.h"
#include "platform/resource_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so any read past the end is caught.
    const std::vector<std::uint8_t> bytes(data, data + size);
    CResourceRegistrar registrar(u"SOUND", 7, bytes.data(), bytes.size());
    CKtWaveSource source;
    const BOOL opened = source.OpenResource(nullptr, 7, u"SOUND");
    const DWORD lengthMs = source.GetLengthMs();
    if (!opened && lengthMs != 0) std::abort();

    // Clips over the start, the middle and past the end, read the way a voice reads them.
    const DWORD clips[][2] = {{0, 50}, {lengthMs / 2, lengthMs / 2 + 20}, {lengthMs, lengthMs + 1000}, {0, 0xFFFFFFFF}};
    std::vector<BYTE> buffer(509);
    for (const auto& clip : clips) {
        KtPlayRequest request;
        request.buffer = buffer.data();
        request.startMs = clip[0];
        request.endMs = clip[1];
        std::size_t total = 0;
        for (int reads = 0; reads < 64; ++reads) {
            request.size = static_cast<DWORD>(buffer.size());
            const DWORD n = source.Read(&request);
            if (n > buffer.size() || n != request.size) std::abort();
            if (n == 0) break;
            total += n;
            if (total > size) std::abort();
            request.position += n;
        }
    }
    return 0;
}
