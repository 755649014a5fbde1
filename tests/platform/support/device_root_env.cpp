/*
 * Points KUVO_DEVICE_ROOT at the object's own folder until destruction.
 */
#include "tests/platform/support/device_root_env.h"

#include <cstdlib>

CDeviceRootEnv::CDeviceRootEnv()
{
    // Copied first, since setenv may invalidate getenv's pointer.
    if (const char* previous = std::getenv("KUVO_DEVICE_ROOT")) m_previous = previous;
    setenv("KUVO_DEVICE_ROOT", Root().c_str(), 1);
}

CDeviceRootEnv::~CDeviceRootEnv()
{
    // Empty m_previous means it was unset before.
    if (m_previous) setenv("KUVO_DEVICE_ROOT", m_previous->c_str(), 1);
    else unsetenv("KUVO_DEVICE_ROOT");
}
