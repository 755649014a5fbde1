// The downloader's host in the running game: chunk requests on the game's network link, the
// installer kuvo-install from the program's own folder, started with an argument list.
#include "online/update_downloader.h"

#include "framework/app/app_globals.h"
#include "game/app/game_app.h"
#include "game/net/game_link.h"
#include "online/online_entries.h"
#include "platform/base/utf16.h"

#include <spawn.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

std::string ProgramFolder()
{
    char path[4096] = {};
    // readlink adds no terminating zero, so the string is built from the returned length.
    // "/opt/game/kuvo" gives "/opt/game"; StartInstaller puts the slash back.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/'));
}

std::string& InstallerProgram()
{
    // Built at first use, so SetInstallerProgram may run even during static initialisation; the
    // reference lets it change the one string StartInstaller reads.
    static std::string program;
    return program;
}

class CGameUpdateHost : public IUpdateHost {
public:
    void RequestChunk(const char* fileId, int chunk) override
    {
        if (CGameApp* app = GetGameApp(); app != nullptr && app->m_pNetLink != nullptr)
            app->m_pNetLink->RequestUpdateChunk(fileId, chunk);
    }

    bool StartInstaller(const std::u16string& devicePath) override
    {
        const std::string program = InstallerProgram().empty() ? ProgramFolder() + "/kuvo-install" : InstallerProgram();
        const std::string argument = Utf16ToUtf8(devicePath);
        // The null ends the list. No shell splits it, so a path with spaces stays one argument.
        // The pointers borrow from the two strings above, which must outlive the spawn call.
        char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
        pid_t child = 0;
        // Zero means the child was created, not that the installer has finished its work.
        return posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0;
    }

    void EndProgram() override
    {
        CGameApp* app = GetGameApp();
        if (app == nullptr) return;
        CloseNetLink(app);
        DeleteUpdateDownloader(app);
        CloseAllScreens();
    }
};

}  // namespace

void SetInstallerProgram(const std::string& hostPath)
{
    InstallerProgram() = hostPath;
}

IUpdateHost& GameUpdateHost()
{
    static CGameUpdateHost host;
    return host;
}
