/*
 * Copies a report's code, parameters and request into an independent record.
 */
#include "transport/model/net_information.h"

NetInformation* NetInformation::Clone() const
{
    auto* copy = new NetInformation();
    copy->m_code = m_code;
    copy->m_first = m_first;
    copy->m_second = m_second;
    copy->SetMessage(m_request);
    return copy;
}

void NetInformation::SetMessage(const NetMessage* request)
{
    // Clone before deleting, since the argument may be the stored request itself.
    NetMessage* copy = request != nullptr ? request->Clone() : nullptr;
    delete m_request;
    m_request = copy;
}
