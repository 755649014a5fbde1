/*
 * Deep-copies an error record and the request it carries, so each record deletes only its own.
 */
#include "transport/model/net_error.h"

NetError* NetError::Clone() const
{
    auto* copy = new NetError();
    copy->m_code = m_code;
    copy->SetMessage(m_request);
    return copy;
}

void NetError::SetMessage(const NetMessage* request)
{
    NetMessage* copy = request != nullptr ? request->Clone() : nullptr;
    delete m_request;
    m_request = copy;
}
