// The network client as the game sees it. The game creates CNetClient through its default
// constructor and then uses only these virtual operations; their order is fixed.
#pragma once

#include "platform/net_type.h"
#include "transport/client/net_client_params.h"
#include "transport/model/net_message.h"
#include "transport/model/net_package.h"

// Receives every package; the package lives only during the call. The result is ignored.
using NetHandler = bool (*)(NetPackage* package);

class INetClient {
public:
    virtual ~INetClient() = default;
    virtual bool Open(NetClientParams& params) = 0;
    virtual enNETTYPE GetNetworkType() = 0;
    virtual bool Login(const char* userName, const char* password, const char* third, unsigned number, const char* fifth,
                       const char* sixth) = 0;
    virtual unsigned Send(const NetMessage* message) = 0;
    virtual bool Close(bool flush) = 0;
    virtual void SetNetHandler(NetHandler handler) = 0;
};
