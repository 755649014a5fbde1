/*
 * Answers requests for avatar pictures from a listing that Load takes once, so files added later
 * stay unseen until the next Load. Answer tells the kind of request and passes it to ListBetween,
 * which filters the names held in memory, or to Picture, which reads the file from disk at each
 * request. Until a Load has succeeded, lists carry no names and each picture is reported missing.
 */
#include "tools/kuvo-server/picture_shelf.h"

#include "transport/protocol/message_codes.h"
#include "transport/protocol/message_types.h"
#include "transport/protocol/piece_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Room left in a list frame for names: the frame's markers and the first chunk take the rest.
constexpr std::size_t kListTextBudget = kMaxWireText - 200;

bool IsServableName(const std::string& name)
{
    // Cat.BMP passes, a/b.bmp fails on its slash and .a.bmp on its leading dot. The cast below is
    // needed because isalnum is undefined for negative char values.
    if (name.empty() || name.size() > CPictureShelf::kMaxNameLength || name.front() == '.') return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
        }))
        return false;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::unique_ptr<NetMessage> PictureFrame(std::initializer_list<std::string> chunks)
{
    auto message = std::make_unique<NetMessage>(MSG_PICTURE, 2);
    for (const std::string& chunk : chunks)
        message->GetChunks().AddText(chunk.c_str());
    return message;
}

}  // namespace

bool CPictureShelf::Load(const std::string& hostFolder)
{
    std::error_code error;
    std::filesystem::directory_iterator listing(hostFolder, error);
    if (error) return false;
    // Nothing is replaced until the folder has opened, so a Load that fails there keeps the
    // earlier listing.
    m_folder = hostFolder;
    m_names.clear();
    for (const auto& entry : listing) {
        const std::string name = entry.path().filename().string();
        // On an error is_regular_file returns false and file_size the largest value of its type,
        // so an entry that cannot be examined drops out here.
        if (entry.is_regular_file(error) && IsServableName(name) && entry.file_size(error) <= kMaxPictureBytes)
            m_names.push_back(name);
    }
    std::sort(m_names.begin(), m_names.end());
    return true;
}

std::vector<std::unique_ptr<NetMessage>> CPictureShelf::Answer(const NetMessage& request) const
{
    if (request.ChunkCount() < 1) return {};
    const std::string command = request.ChunkText(0);
    if (command == CodeText(kPictureListRequest) && request.ChunkCount() >= 3)
        return ListBetween(request.ChunkText(1), request.ChunkText(2));
    if (command == CodeText(kPictureRequest) && request.ChunkCount() >= 2) return Picture(request.ChunkText(1));
    return {};
}

std::vector<std::unique_ptr<NetMessage>> CPictureShelf::ListBetween(const std::string& low, const std::string& high) const
{
    auto list = PictureFrame({CodeText(kPictureList)});
    std::size_t used = 0;
    const std::string lowKey = Lower(low);
    const std::string highKey = Lower(high);
    for (const std::string& name : m_names) {
        const std::string key = Lower(name);
        // Both bounds are inclusive, and a longer name sorts after its own prefix: from a to b
        // takes Ant.bmp but not b.bmp. The names are in byte order, where Zoo.bmp comes before
        // ant.bmp, so one past the upper bound does not end the search.
        if (key < lowKey || key > highKey) continue;
        used += name.size() + 8;  // The chunk markers around it.
        // Ends at the first name that does not fit instead of trying shorter ones after it, so no
        // name is skipped in the middle.
        if (used > kListTextBudget) break;
        list->GetChunks().AddText(name.c_str());
    }
    std::vector<std::unique_ptr<NetMessage>> frames;
    frames.push_back(std::move(list));
    return frames;
}

std::vector<std::unique_ptr<NetMessage>> CPictureShelf::Picture(const std::string& name) const
{
    std::vector<std::unique_ptr<NetMessage>> frames;
    // Only names of the listing are opened: nothing the device sends becomes a path of its own.
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) {
        frames.push_back(PictureFrame({CodeText(kPictureReply)}));
        return frames;
    }
    std::ifstream file(std::filesystem::path(m_folder) / name, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that has gone since Load leaves the stream failed without end-of-file, and is
    // answered like an unknown name.
    if (!file.eof() && !file.good()) {
        frames.push_back(PictureFrame({CodeText(kPictureReply)}));
        return frames;
    }
    const std::vector<std::string> pieces = SplitIntoPieces(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Parts count from one: three pieces go out as 1/3, 2/3 and 3/3.
        const std::string part = std::to_string(i + 1) + "/" + std::to_string(pieces.size());
        frames.push_back(PictureFrame({CodeText(kPictureReply), name, part, pieces[i]}));
    }
    return frames;
}
