// The per-user directory for the locks and sockets that programs of one user share:
// $KUVO_RUNTIME_DIR, else $XDG_RUNTIME_DIR/kuvo, else /tmp/kuvo-<uid>. Created 0700 on first use;
// a directory that is not ours, is a link, or is open to other users is refused (empty answer), by
// every program alike, so that the game and the tools never disagree about whether it is usable.
#pragma once

#include <string>
#include <string_view>

std::string RuntimeDirectory();
// The directory RuntimeDirectory() would use, made when missing, without the checks.
std::string RuntimeDirectoryPath();
// Why a runtime directory cannot be used ("" when it can): one sentence naming it, for the tools'
// stderr and the game's notice.
std::string RuntimeDirectoryProblem(const std::string& path);
// A file name made of any text: letters, digits, '-', '_' and '.' stay, every other byte becomes
// %XX, so names never leave the directory.
std::string RuntimeFileName(std::u16string_view name, std::string_view suffix);
