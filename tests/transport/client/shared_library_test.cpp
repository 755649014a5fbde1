// The game links libTransport.so at load time and creates the client through its default
// constructor only: that constructor must be exported, and a client made through it must work
// through the interface alone.
#include "transport/client/net_client.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <new>
#include <string>

namespace {

std::string LibraryBesideThisProgram()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string text(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return text.substr(0, text.rfind('/') + 1) + "libTransport.so";
}

}  // namespace

TEST(TransportLibrary, ExportsTheClientsDefaultConstructor)
{
    void* library = dlopen(LibraryBesideThisProgram().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Constructor = void (*)(void*);
    auto construct = reinterpret_cast<Constructor>(dlsym(library, "_ZN10CNetClientC1Ev"));
    ASSERT_NE(construct, nullptr) << dlerror();

    // Made the way the game makes it: standard allocation, the library's constructor, and from
    // then on only the interface's virtual operations.
    void* memory = ::operator new(sizeof(CNetClient));
    construct(memory);
    INetClient* client = static_cast<CNetClient*>(memory);
    NetClientParams empty;
    EXPECT_FALSE(client->Open(empty));  // No address configured.
    EXPECT_EQ(client->GetNetworkType(), NETTYPE_WIFI);
    EXPECT_TRUE(client->Close(true));
    delete client;
    dlclose(library);
}
