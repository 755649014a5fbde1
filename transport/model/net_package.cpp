/*
 * Clones the carried object when a package is copied or given data, so no two share one.
 */
#include "transport/model/net_package.h"

NetPackage* NetPackage::Clone() const
{
    return new NetPackage(m_type, m_data != nullptr ? m_data->Clone() : nullptr);
}

void NetPackage::SetData(const NetObject* data)
{
    NetObject* copy = data != nullptr ? data->Clone() : nullptr;
    delete m_data;
    m_data = copy;
}
