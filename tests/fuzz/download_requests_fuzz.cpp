// Feeds arbitrary frames to the server's picture and update answers, and arbitrary bytes to the
// stored update progress: every answer stays within the offer's chunks and the shelf's names,
// and every frame answered fits on the wire.
#include "online/update_state.h"
#include "tools/kuvo-server/picture_shelf.h"
#include "tools/kuvo-server/update_offer.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/net_frame.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

struct Served {
    CUpdateOffer offer;
    CPictureShelf shelf;

    Served()
    {
        char folder[] = "/tmp/kuvo-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        const std::string root = folder;
        std::ofstream(root + "/Kuvo.cab", std::ios::binary) << std::string(4000, 'k');
        std::ofstream(root + "/ab.bmp", std::ios::binary) << "BM" << std::string(300, 'p');
        if (!offer.Load(root + "/Kuvo.cab", 44, 0) || !shelf.Load(root)) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Served served;
    const std::span<const std::uint8_t> bytes(data, size);
    UpdateState state;
    if (ReadUpdateState(bytes, &state) && state.fileName.back() != '\0') std::abort();
    UpdateProgress progress;
    ReadUpdateProgress(bytes, &progress);

    NetMessage request;
    if (!ParseFrame(request, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    const auto answer = served.offer.Answer(request);
    if (answer->ChunkText(0) == "2" && answer->ChunkNumber(2) > served.offer.ChunkCount()) std::abort();
    if (BuildFrameText(*answer).size() >= kMaxWireText) std::abort();
    for (const auto& frame : served.shelf.Answer(request)) {
        if (BuildFrameText(*frame).size() >= kMaxWireText) std::abort();
        if (frame->ChunkCount() > 1 && frame->ChunkText(0) == "4" && frame->ChunkText(1) != "ab.bmp") std::abort();
    }
    return 0;
}
