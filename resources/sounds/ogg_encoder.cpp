/*
 * Feeds PCM through libvorbis in chunks and gathers the finished Ogg pages in one byte vector.
 * Samples go into the analysis buffer, and Drain moves completed blocks on as packets and then
 * pages. The three header packets must enter the stream before any audio.
 */
#include "resources/sounds/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

constexpr int kSerialNumber = 0x4B75766F;
constexpr long kChunkFrames = 4096;

// The page only points into the stream's own memory, so its bytes are copied out before the next
// libogg call.
void AppendPage(const ogg_page& page, std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished block through the encoder into pages.
void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<std::uint8_t>& out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        // The null packet leaves packet building to the bitrate calls below, which hand packets
        // out through the flush.
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) AppendPage(page, out);
        }
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeOggVorbis(std::span<const std::int16_t> interleaved, int channels, long sampleRate,
                                          float quality)
{
    std::vector<std::uint8_t> out;
    if (channels < 1 || sampleRate < 1) return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, sampleRate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "kuvo-soundbank");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, kSerialNumber);

    ogg_packet header;
    ogg_packet headerComment;
    ogg_packet headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces the headers out although their page is not full, so the audio starts on a
    // fresh page as Ogg Vorbis requires.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) AppendPage(page, out);

    // A trailing incomplete frame is dropped: five stereo samples give two frames.
    const long frames = static_cast<long>(interleaved.size() / static_cast<std::size_t>(channels));
    for (long done = 0; done < frames;) {
        const long count = std::min(kChunkFrames, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
        for (long i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = interleaved[static_cast<std::size_t>((done + i) * channels + c)] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        Drain(dsp, block, stream, out);
        done += count;
    }
    // Writing zero frames marks the end of input, which lets the encoder release its last blocks
    // and flag the final packet as end of stream.
    vorbis_analysis_wrote(&dsp, 0);
    Drain(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page)) AppendPage(page, out);

    // The info is cleared last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
