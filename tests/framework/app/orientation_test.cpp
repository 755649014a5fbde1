/*
 * Checks how the device profile, the stored rotation and the orientation combine into one screen
 * angle, and how that angle turns pen points and cursor keys. The first three tests walk tables
 * and build a new CAppFixture for each row, so each row starts with its own application. The last
 * one sends a key press through the window and looks at what reaches the current screen.
 */
#include "framework/app/framework_messages.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

namespace {

struct AngleCase {
    const char* name;
    const char* profile;
    int orientation;
    int storedAngle;  // -1: the registry holds none, the device's own value applies.
    int expectedAngle;
};

// The expected angles follow one sum: 0, 90 or 270 for orientation 0, 1 or 2, minus the rotation
// on a landscape device, modulo 360. Orientation 0 rotated by 90 gives -90, so 270. The stored 45
// acts as rotation 0 and gives 90, whereas -1 lets the device's own 90 apply and gives 0.
const AngleCase kAngleCases[] = {
    {"landscape device, rotated 90, orientation 1", "landscape", 1, -1, 0},
    {"landscape device, rotated 90, orientation 2", "landscape", 2, -1, 180},
    {"landscape device, rotated 90, orientation 0", "landscape", 0, -1, 270},
    {"wide screen without rotation, orientation 1", "landscape", 1, 0, 90},
    {"wide screen rotated 270, orientation 2", "landscape", 2, 270, 0},
    {"unknown stored angle counts as none", "landscape", 1, 45, 90},
    {"portrait screen ignores the rotation", "portrait", 1, 90, 90},
    {"portrait screen, orientation 2", "portrait", 2, -1, 270},
};

TEST(Orientation, ScreenAngleFromOrientationAndRotation)
{
    for (const AngleCase& row : kAngleCases) {
        SCOPED_TRACE(row.name);
        CAppFixture fixture(row.orientation, row.profile);
        if (row.storedAngle >= 0) {
            CAppFixture::SetRotationAngle(static_cast<DWORD>(row.storedAngle));
        }
        fixture.App().ComputeScreenAngle();
        EXPECT_EQ(fixture.App().GetScreenAngle(), row.expectedAngle);
    }
}

struct PointCase {
    const char* profile;
    int orientation;
    int x, y;
    int expectedX, expectedY;
};

// At angle 90 a point (x, y) becomes (319 - y, x), so (239, 319) lands on (0, 239). At 270 it
// becomes (y, 239 - x), and at 180 (319 - x, 239 - y).
const PointCase kPointCases[] = {
    {"portrait", 1, 0, 0, 319, 0},      // angle 90 on 240 x 320
    {"portrait", 1, 239, 319, 0, 239},  // the opposite corner
    {"portrait", 2, 0, 0, 0, 239},      // angle 270
    {"portrait", 2, 239, 319, 319, 0},
    {"landscape", 2, 0, 0, 319, 239},   // angle 180 on 320 x 240
    {"landscape", 1, 17, 42, 17, 42},   // angle 0 changes nothing
};

TEST(Orientation, PenPointsTurnToTheLogicalScreen)
{
    for (const PointCase& row : kPointCases) {
        SCOPED_TRACE(testing::Message() << row.profile << " orientation " << row.orientation << " (" << row.x << ", " << row.y << ")");
        CAppFixture fixture(row.orientation, row.profile);
        UINT message = WM_LBUTTONDOWN;
        WPARAM wParam = MK_LBUTTON;
        LPARAM lParam = MAKELPARAM(row.x, row.y);
        EXPECT_EQ(fixture.App().TranslateForOrientation(&message, &wParam, &lParam), 1);
        EXPECT_EQ(GET_X_LPARAM(lParam), row.expectedX);
        EXPECT_EQ(GET_Y_LPARAM(lParam), row.expectedY);
    }
}

struct KeyCase {
    const char* profile;
    int orientation;
    WPARAM key;
    WPARAM expected;
};

// Keys turn the same way as points: at angle 90 the physical x is the logical y, so a step left is
// a step up. VK_RETURN has no direction and stays as it is.
const KeyCase kKeyCases[] = {
    {"portrait", 1, VK_LEFT, VK_UP},      {"portrait", 1, VK_DOWN, VK_LEFT},  {"portrait", 2, VK_LEFT, VK_DOWN},
    {"portrait", 2, VK_UP, VK_LEFT},      {"landscape", 2, VK_LEFT, VK_RIGHT}, {"landscape", 2, VK_RIGHT, VK_LEFT},
    {"landscape", 2, VK_DOWN, VK_UP},     {"landscape", 1, VK_LEFT, VK_LEFT},  {"portrait", 1, VK_RETURN, VK_RETURN},
};

TEST(Orientation, CursorKeysTurnWithTheScreen)
{
    for (const KeyCase& row : kKeyCases) {
        SCOPED_TRACE(testing::Message() << row.profile << " orientation " << row.orientation << " key " << row.key);
        CAppFixture fixture(row.orientation, row.profile);
        // Press and release must turn alike, or a screen would see one key go down and another
        // come up.
        for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
            UINT translated = message;
            WPARAM wParam = row.key;
            LPARAM lParam = 1;
            fixture.App().TranslateForOrientation(&translated, &wParam, &lParam);
            EXPECT_EQ(wParam, row.expected);
        }
    }
}

TEST(Orientation, AWideUnrotatedScreenDeliversCursorLeftAsUpThroughTheWindow)
{
    CAppFixture fixture(1, "landscape");
    CAppFixture::SetRotationAngle(0);
    std::vector<CSeenMessage> seen;
    auto* screen = new CTestScreen(1, MakeRect(0, 0, 320, 240), &seen);
    fixture.App().SetCurrentScreen<CKtObject>(screen);
    SendMessageW(fixture.Window(), WM_SETTINGCHANGE, 0, 0);  // Picks up the new rotation.
    // Drops what the screen received during the setup, so that only the key press is counted.
    seen.clear();
    fixture.Harness().PressKey(VK_LEFT);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_KEYDOWN);
    EXPECT_EQ(seen[0].wParam, VK_UP);
}

}  // namespace
