// Points the device root at a fresh folder for one test and restores the environment afterwards.
// Header-only, so any test folder can use it.
#pragma once

#include "tests/platform/support/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

class CDeviceRootEnv {
public:
    CDeviceRootEnv()
    {
        if (const char* previous = std::getenv("KUVO_DEVICE_ROOT")) m_previous = previous;
        setenv("KUVO_DEVICE_ROOT", Root().c_str(), 1);
    }
    ~CDeviceRootEnv()
    {
        if (m_previous) setenv("KUVO_DEVICE_ROOT", m_previous->c_str(), 1);
        else unsetenv("KUVO_DEVICE_ROOT");
    }
    CDeviceRootEnv(const CDeviceRootEnv&) = delete;
    CDeviceRootEnv& operator=(const CDeviceRootEnv&) = delete;

    // The device root (host path); created by the platform on first use, like on a first start.
    std::string Root() const { return m_dir.Join("device"); }
    // A host folder next to the root, outside it.
    std::string Outside() const { return m_dir.Path(); }

private:
    CTempDir m_dir;
    std::optional<std::string> m_previous;
};
