// The children that keys move the focus between, with the current one.
#pragma once

#include <vector>

class CKtControl;

class CKtFocusList {
public:
    void Add(CKtControl* child) { m_children.push_back(child); }
    // The child at the current index, or null.
    CKtControl* GetCurrent() const;
    // Accepts only a listed child that is visible, enabled and focusable, in a layer that is
    // visible and not mouse-transparent; answers whether it did.
    bool SetCurrent(CKtControl* child);
    void Reset();

private:
    std::vector<CKtControl*> m_children;  // Not owned.
    int m_current = -1;
};
