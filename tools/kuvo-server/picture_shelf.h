// The avatar pictures the server hands out: the BMP files of one folder (not its subfolders),
// listed by name in byte order. A list request names two bounds and gets the names between them
// (compared without regard to ASCII case), as many as one frame holds; a picture request gets the
// file as a multi-part transfer of type 8 (["4", name, "i/n", base64 piece] per piece), or a lone
// "4" when no such picture is on the shelf.
#pragma once

#include "transport/model/net_message.h"

#include <memory>
#include <string>
#include <vector>

class CPictureShelf {
public:
    // Largest picture file served: what a multi-part transfer can carry.
    static constexpr std::size_t kMaxPictureBytes = 64 * 1536;
    // Names are kept to letters, digits, '.', '_' and '-', at most this long.
    static constexpr std::size_t kMaxNameLength = 64;

    // Reads the folder's listing; false when it cannot be listed.
    bool Load(const std::string& hostFolder);
    const std::vector<std::string>& Names() const { return m_names; }

    // The answer frames to a picture request (type 8, chunk 0 "1" list or "3" picture); empty for
    // anything else.
    std::vector<std::unique_ptr<NetMessage>> Answer(const NetMessage& request) const;

private:
    std::vector<std::unique_ptr<NetMessage>> ListBetween(const std::string& low, const std::string& high) const;
    std::vector<std::unique_ptr<NetMessage>> Picture(const std::string& name) const;

    std::string m_folder;
    std::vector<std::string> m_names;
};
