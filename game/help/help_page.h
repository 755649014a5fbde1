// One page of the help: a header line and a body rendered in advance into a picture of its own.
#pragma once

#include "framework/canvas/canvas.h"
#include "platform/base/types.h"
#include "platform/gdi.h"

#include <memory>
#include <string>

struct CHelpPage {
    CHelpPage() = default;
    ~CHelpPage();
    CHelpPage(const CHelpPage&) = delete;
    CHelpPage& operator=(const CHelpPage&) = delete;

    // The smallest scroll step and the unit an illustration's height is rounded up to.
    static constexpr int kMinimumLineHeight = 14;

    std::unique_ptr<CKtCanvas> bodyPicture;  // Null until the body gets text or a picture.
    RECT bodyRect{0, 0, 0, 0};               // Inclusive, on the screen.
    RECT headerRect{0, 0, 0, 0};             // Inclusive, on the screen.
    HFONT headerFont = nullptr;              // Owned.
    std::u16string headerText;
    int lineHeight = kMinimumLineHeight;     // The largest text height met in the body.
};
