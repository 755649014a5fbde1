// kuvo-ask show|close [window class]: sends the request to the running program and says whether
// it took it. Exit code 0 when it did, 1 when no program runs or it did not answer, 2 on usage, 3
// when the runtime folder cannot be used (whether a program runs cannot be told then).

#include "platform/instance_channel.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::u16string Widen(const char* text)
{
    std::u16string wide;
    for (const char* c = text; *c; ++c) {
        wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    return wide;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || (std::strcmp(argv[1], "show") != 0 && std::strcmp(argv[1], "close") != 0)) {
        std::fprintf(stderr, "usage: kuvo-ask show|close [window class, default Kuvo_Velnor.]\n");
        return 2;
    }
    const std::u16string windowClass = argc == 3 ? Widen(argv[2]) : u"Kuvo_Velnor.";
    const CInstanceChannel channel(windowClass);
    if (const std::string problem = channel.Problem(); !problem.empty()) {
        std::fprintf(stderr, "kuvo-ask: cannot tell whether the program runs: %s\n", problem.c_str());
        return 3;
    }
    if (!channel.IsHeld()) {
        std::fprintf(stderr, "kuvo-ask: no running program\n");
        return 1;
    }
    const bool close = std::strcmp(argv[1], "close") == 0;
    if (!channel.Send(close ? EInstanceRequest::Close : EInstanceRequest::Show)) {
        std::fprintf(stderr, "kuvo-ask: the program did not answer\n");
        return 1;
    }
    if (close && !channel.WaitUntilReleased(10000)) {
        std::fprintf(stderr, "kuvo-ask: the program took the request but is still running\n");
        return 1;
    }
    return 0;
}
