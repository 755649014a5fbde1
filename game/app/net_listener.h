// How the current screen receives network events, one package at a time on the user-interface
// thread. A listener that waits for a reply while a message box runs ends that box with one of
// the message box's result values.
#pragma once

#include "platform/base/types.h"

class CKtNetLink;
class NetMessage;
class NetError;
class NetInformation;

class INetListener {
public:
    virtual ~INetListener() = default;
    // Package kind 0: a message from the server.
    virtual LRESULT OnNetPackage(CKtNetLink* link, NetMessage* message) = 0;
    // Package kind 2: an error with its code.
    virtual LRESULT OnNetError(CKtNetLink* link, NetError* error) = 0;
    // Package kind 1: information on the request in flight.
    virtual LRESULT OnNetReply(CKtNetLink* link, NetInformation* information) = 0;
};
