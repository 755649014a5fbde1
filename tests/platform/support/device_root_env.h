// Points the device root at a fresh folder for one test and restores the environment afterwards.
#pragma once

#include "tests/platform/support/temp_dir.h"

#include <optional>
#include <string>

class CDeviceRootEnv {
public:
    CDeviceRootEnv();
    ~CDeviceRootEnv();
    CDeviceRootEnv(const CDeviceRootEnv&) = delete;
    CDeviceRootEnv& operator=(const CDeviceRootEnv&) = delete;

    // The device root (host path); created lazily by the platform, like on a first start.
    std::string Root() const { return m_dir.Join("device"); }
    // A host folder next to the root, outside it.
    std::string Outside() const { return m_dir.Path(); }

private:
    CTempDir m_dir;
    std::optional<std::string> m_previous;
};
