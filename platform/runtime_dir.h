// The per-user directory for the locks and sockets that programs of one user share:
// $KUVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kuvo, else /tmp/kuvo-<uid>. Created 0700 on first use;
// a directory that is not ours or is a link is refused (empty answer).
#pragma once

#include <string>
#include <string_view>

std::string RuntimeDirectory();
// A file name made of any text: letters, digits, '-', '_' and '.' stay, every other byte becomes
// %XX, so names never leave the directory.
std::string RuntimeFileName(std::u16string_view name, std::string_view suffix);
