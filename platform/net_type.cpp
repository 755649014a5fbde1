/*
 * Answers with the fixed wireless or local value, querying no interface.
 */
#include "platform/net_type.h"

enNETTYPE KtActiveNetworkType()
{
    return NETTYPE_WIFI;
}
