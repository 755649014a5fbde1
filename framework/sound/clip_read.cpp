/*
 * Turns a clip given in milliseconds into a byte range of the PCM and copies the part the request
 * asks for next. Both ends of the clip fall on whole blocks, so the clip does not begin or end
 * inside a sample.
 */
#include "framework/sound/clip_read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

DWORD ReadPcmClip(const BYTE* pcm, std::size_t pcmSize, const WAVEFORMATEX& format, KtPlayRequest* request)
{
    if (!request) return 0;
    const std::uint64_t bytesPerSecond = format.nAvgBytesPerSec;
    const std::uint64_t block = format.nBlockAlign;
    if (!pcm || bytesPerSecond == 0 || block == 0 || !request->buffer) {
        request->size = 0;
        return 0;
    }
    // 64-bit products: a 32-bit one overflows past about 24 s of CD-quality stereo.
    std::uint64_t start = request->startMs * bytesPerSecond / 1000;
    // At 176400 bytes a second with 4-byte blocks, 3 ms falls on byte 529: a start there moves up
    // to 532, an end down to 528.
    if (start % block != 0) start += block - start % block;
    std::uint64_t end = request->endMs * bytesPerSecond / 1000;
    end -= end % block;
    const std::uint64_t pcmEnd = pcmSize - pcmSize % block;
    end = std::min(end, pcmEnd);
    if (end <= start || start + request->position >= end) {
        request->size = 0;
        return 0;
    }
    const std::uint64_t count = std::min<std::uint64_t>(request->size, end - start - request->position);
    std::memcpy(request->buffer, pcm + start + request->position, static_cast<std::size_t>(count));
    request->size = static_cast<DWORD>(count);
    return request->size;
}
