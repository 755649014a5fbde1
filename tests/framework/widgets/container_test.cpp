/*
 * Sends messages through a screen and a container down to recording controls and checks who
 * received them, in which order and with which coordinates. Screen, container and controls write
 * to one shared log, so a trace shows the full route: the child first, then the container, then
 * the screen, for as long as nobody handles the message. The screen has id 1 and the container id
 * 2 in the routing tests, while the controls get ids of their own. The later tests cover
 * notifications, the message sent on adding a child, and rectangle geometry.
 */
#include "framework/app/framework_messages.h"
#include "framework/widgets/container.h"
#include "framework/widgets/rect_region.h"
#include "tests/framework/support/test_app.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A container at (10, 20) on its screen, so every pen point is converted once.
class ContainerRoutingTest : public ::testing::Test {
protected:
    ContainerRoutingTest() : m_screen(1, MakeRect(0, 0, 320, 240), &m_seen)
    {
        m_container = new CTestContainer(2, MakeRect(10, 20, 200, 100), &m_screen, &m_seen);
        m_screen.AddChild(1, m_container);
    }

    class CTestContainer : public CKtContainer {
    public:
        CTestContainer(int id, const RECT& rect, CKtObject* parent, std::vector<CSeenMessage>* seen)
            : CKtContainer(id, rect, nullptr, parent), m_seen(seen)
        {
        }
        LRESULT OnMessage(CKtApp*, UINT message, WPARAM wParam, LPARAM lParam, int*) override
        {
            m_seen->push_back({GetId(), message, wParam, lParam});
            return 0;
        }

    private:
        std::vector<CSeenMessage>* m_seen;
    };

    CRecordingControl* Add(unsigned layer, int id, const RECT& rect, bool focusable = true)
    {
        auto* child = new CRecordingControl(id, rect, m_container, &m_seen, focusable);
        m_container->AddChild(layer, child);
        return child;
    }

    // Sends a pen message at a point of the container's coordinates, through the screen.
    int PenAt(UINT message, int x, int y)
    {
        // Clearing first limits the log to what this one message causes, so Trace can be compared
        // whole after each call.
        m_seen.clear();
        int handled = 0;
        // The screen expects its own coordinates, so the container's origin is added: (5, 5) is
        // sent as (15, 25).
        m_screen.ProcessMessage(nullptr, message, MK_LBUTTON, MAKELPARAM(x + 10, y + 20), &handled);
        // The first receiver is the deepest one. Focus and hover messages that come before the pen
        // message are skipped, and -1 means that nobody saw it.
        for (const CSeenMessage& seen : m_seen) {
            if (seen.message == message) {
                return seen.id;
            }
        }
        return -1;
    }

    std::vector<std::pair<int, UINT>> Trace() const
    {
        std::vector<std::pair<int, UINT>> trace;
        for (const CSeenMessage& seen : m_seen) {
            trace.emplace_back(seen.id, seen.message);
        }
        return trace;
    }

    CHeadlessHarness m_harness;
    // The log is declared before the screen, so it exists when the screen and its children are
    // given its address and outlives them on destruction.
    std::vector<CSeenMessage> m_seen;
    CTestScreen m_screen;
    CTestContainer* m_container = nullptr;
};

TEST_F(ContainerRoutingTest, HitTestCountsRightAndBottomAsOutside)
{
    Add(1, 5, MakeRect(0, 0, 10, 10));  // right 9, bottom 9
    const struct {
        int x, y, expected;
    } rows[] = {{0, 0, 5}, {8, 8, 5}, {9, 0, 2}, {0, 9, 2}, {-1, 0, 1}};  // Left of the container: the screen's.
    // Coordinate 8 is the last one that hits; at 9 the pen falls through to the container. An x of
    // -1 becomes 9 on the screen, one short of the container's left edge at 10.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "(" << row.x << ", " << row.y << ")");
        EXPECT_EQ(PenAt(WM_LBUTTONDOWN, row.x, row.y), row.expected);
    }
}

TEST_F(ContainerRoutingTest, HigherLayersWinThenInsertionOrderWithinALayer)
{
    // All three controls cover the same area, so only the layer number and the order of adding
    // decide. Hiding layer 50 uncovers layer 1, where 5 was added before 6; making that layer
    // transparent to the mouse leaves the container.
    Add(50, 7, MakeRect(0, 0, 50, 50));
    Add(1, 5, MakeRect(0, 0, 50, 50));
    Add(1, 6, MakeRect(0, 0, 50, 50));
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 5, 5), 7);
    m_container->FindLayer(50)->SetVisible(false);
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 5, 5), 5);
    m_container->FindLayer(1)->SetMouseTransparent(true);
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 5, 5), 2);
}

TEST_F(ContainerRoutingTest, DisabledInvisibleAndRegionlessChildrenAreNeverHit)
{
    Add(1, 5, MakeRect(0, 0, 50, 50))->SetDisabled(true);
    Add(1, 6, MakeRect(0, 0, 50, 50))->SetVisible(false);
    // A plain control with no region set is skipped even though its rectangle covers the point.
    m_container->AddChild(1, new CKtControl(8, MakeRect(0, 0, 50, 50), nullptr, m_container));
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 5, 5), 2);
}

TEST_F(ContainerRoutingTest, LayersStaySortedAndNewOnesGoBeforeEqualNumbers)
{
    Add(30, 1, MakeRect(0, 0, 5, 5));
    Add(10, 2, MakeRect(0, 0, 5, 5));
    // AddLayer makes a second layer with the same number and puts it ahead of the first, so
    // FindLayer(30) now finds this empty one. Control 1 stays in the older layer, which the hit
    // test still reaches before layers 20 and 10.
    CKtLayer* second30 = m_container->AddLayer(30);
    Add(20, 3, MakeRect(0, 0, 5, 5));
    EXPECT_EQ(m_container->FindLayer(30), second30);  // The newer layer 30 comes first.
    EXPECT_EQ(m_container->FindLayer(10)->FindChild(2)->GetLayer(), m_container->FindLayer(10));
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 1, 1), 1);  // The first layer 30 is still the highest.
}

TEST_F(ContainerRoutingTest, CaptureSendsThePenToTheCapturingChildOnly)
{
    CRecordingControl* first = Add(1, 5, MakeRect(0, 0, 20, 20));
    Add(1, 6, MakeRect(50, 0, 20, 20));
    // The capture climbs the tree: the container records the child, and the screen records the
    // container.
    first->SetCapture(first);
    EXPECT_EQ(m_container->GetCapture(), first);
    EXPECT_EQ(m_screen.GetCapture(), m_container);
    // The point lies over control 6, yet 5 gets the message because it holds the capture.
    EXPECT_EQ(PenAt(WM_MOUSEMOVE, 55, 5), 5);
    EXPECT_EQ(m_seen.size(), 1u);  // Neither the sibling nor a focus or hover message.
    // A captured message the child leaves unhandled still goes on to the container and the screen.
    first->m_handlePen = false;
    EXPECT_EQ(PenAt(WM_LBUTTONUP, 55, 5), 5);
    EXPECT_EQ(Trace(), (std::vector<std::pair<int, UINT>>{{5, WM_LBUTTONUP}, {2, WM_LBUTTONUP}, {1, WM_LBUTTONUP}}));
    first->ReleaseCapture();
    EXPECT_EQ(m_screen.GetCapture(), nullptr);
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 55, 5), 6);
}

TEST_F(ContainerRoutingTest, DeletingTheCapturingChildReleasesTheCapture)
{
    CRecordingControl* first = Add(1, 5, MakeRect(0, 0, 20, 20));
    Add(1, 6, MakeRect(50, 0, 20, 20));
    first->SetCapture(first);
    // RemoveChild hands the control back to the caller, who deletes it. The container must not
    // keep it as its capture, or the next pen message would go to a deleted object.
    delete m_container->FindLayer(1)->RemoveChild(5);
    EXPECT_EQ(m_container->GetCapture(), nullptr);
    EXPECT_EQ(PenAt(WM_LBUTTONDOWN, 55, 5), 6);
}

TEST_F(ContainerRoutingTest, UnhandledMessagesReachTheContainersOwnHandler)
{
    CRecordingControl* child = Add(1, 5, MakeRect(0, 0, 20, 20));
    child->m_handlePen = false;
    PenAt(WM_LBUTTONDOWN, 5, 5);
    // The log is read from its end because a focus message to the child comes first; the last
    // three entries are the child, the container and the screen.
    EXPECT_EQ(Trace().back(), std::make_pair(1, static_cast<UINT>(WM_LBUTTONDOWN)));
    // The point each level saw is in its own coordinates.
    EXPECT_EQ(GET_X_LPARAM(m_seen[m_seen.size() - 3].lParam), 5);
    EXPECT_EQ(GET_X_LPARAM(m_seen[m_seen.size() - 2].lParam), 5);
    // The screen sees 5 + 10 = 15, while the container has its own 10 taken off. The child sits at
    // the container's origin, so its x is 5 as well.
    EXPECT_EQ(GET_X_LPARAM(m_seen.back().lParam), 15);
}

TEST_F(ContainerRoutingTest, FocusAndHoverFollowThePenInOrder)
{
    Add(1, 5, MakeRect(0, 0, 20, 20));
    Add(1, 6, MakeRect(50, 0, 20, 20));
    using Trail = std::vector<std::pair<int, UINT>>;
    PenAt(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(Trace(), (Trail{{5, KTM_SETFOCUS}, {5, WM_LBUTTONDOWN}}));
    // The focused child hears that the pen left before the container gets the move, which no child
    // takes.
    PenAt(WM_MOUSEMOVE, 100, 50);  // Off every child: the focused child is left.
    EXPECT_EQ(Trace(), (Trail{{5, KTM_MOUSELEAVE}, {2, WM_MOUSEMOVE}, {1, WM_MOUSEMOVE}}));
    PenAt(WM_MOUSEMOVE, 5, 5);  // Back over it.
    EXPECT_EQ(Trace(), (Trail{{5, KTM_MOUSEENTER}, {5, WM_MOUSEMOVE}}));
    PenAt(WM_LBUTTONDOWN, 55, 5);  // The other child takes the focus.
    // The new child is asked to take the focus before the old one is told that it lost it, and the
    // pen message arrives only after both.
    EXPECT_EQ(Trace(), (Trail{{5, KTM_MOUSELEAVE}, {6, KTM_SETFOCUS}, {5, KTM_KILLFOCUS}, {6, WM_LBUTTONDOWN}}));
    EXPECT_EQ(m_container->GetFocusedId(), 6);
}

TEST_F(ContainerRoutingTest, AChildThatRefusesTheFocusStillGetsThePen)
{
    Add(1, 5, MakeRect(0, 0, 20, 20), /*focusable=*/false);
    PenAt(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(Trace(), (std::vector<std::pair<int, UINT>>{{5, WM_LBUTTONDOWN}}));
    // The control is not even sent KTM_SETFOCUS, and -1 means that no child has the focus.
    EXPECT_EQ(m_container->GetFocusedId(), -1);
}

TEST_F(ContainerRoutingTest, KeysGoToTheFocusListsCurrentChildOnly)
{
    CRecordingControl* child = Add(1, 5, MakeRect(0, 0, 20, 20));
    int handled = 0;
    m_seen.clear();
    // Keys are sent straight to the container, so the screen does not appear in these traces.
    m_container->ProcessMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0, &handled);
    EXPECT_EQ(Trace(), (std::vector<std::pair<int, UINT>>{{2, WM_KEYDOWN}}));  // No focus list: no child.
    auto focusList = std::make_unique<CKtFocusList>();
    focusList->Add(child);
    m_container->SetFocusList(std::move(focusList));
    m_container->SetFocus(child, nullptr);
    // Setting the focus may log messages of its own, so the log is cleared again before the key is
    // sent.
    m_seen.clear();
    m_container->ProcessMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0, &handled);
    // The child gets the key first but handles only focus and pen messages, so the key ends at the
    // container.
    EXPECT_EQ(Trace().back(), std::make_pair(2, static_cast<UINT>(WM_KEYDOWN)));
    EXPECT_EQ(Trace().front(), std::make_pair(5, static_cast<UINT>(WM_KEYDOWN)));
}

struct NotifyRecord {
    void* target = nullptr;
    CKtControl* control = nullptr;
    int code = 0;
};

LRESULT RecordNotify(void* target, CKtApp*, CKtControl* control, int code)
{
    auto* record = static_cast<NotifyRecord*>(target);
    record->target = target;
    record->control = control;
    record->code = code;
    return 0x101;  // Only the low byte becomes the handled flag.
}

TEST_F(ContainerRoutingTest, NotificationsGoToTheParentsHandlerNotItsRouting)
{
    // The id is wider than 16 bits on purpose: the low half of wParam carries only 0x2345, with
    // the code in the high half. The receiver can still find the control through lParam.
    CRecordingControl* child = Add(1, 0x12345, MakeRect(0, 0, 20, 20));
    m_seen.clear();
    // Starting at 7 shows that NotifyParent resets the flag itself when the parent does not handle
    // the message.
    int handled = 7;
    NotifyParent(child, KTN_CHANGED, &handled);
    ASSERT_EQ(m_seen.size(), 1u);  // The container's OnMessage only: no child saw it routed.
    EXPECT_EQ(m_seen[0].id, 2);
    EXPECT_EQ(m_seen[0].message, KTM_NOTIFY);
    EXPECT_EQ(m_seen[0].wParam, 0x2345u | (static_cast<WPARAM>(KTN_CHANGED) << 16));
    EXPECT_EQ(m_seen[0].lParam, reinterpret_cast<LPARAM>(child));
    EXPECT_EQ(handled, 0);

    NotifyRecord record;
    // Once a callback is set it replaces the message to the parent, so the log stays empty. Its
    // result 0x101 turns into a handled flag of 1, while NotifyParent itself returns 0.
    child->SetNotify(&record, RecordNotify);
    m_seen.clear();
    EXPECT_EQ(NotifyParent(child, KTN_CLICKED, &handled), 0);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(record.control, child);
    EXPECT_EQ(record.code, KTN_CLICKED);
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(ContainerRoutingTest, AddingAChildTellsItsLayerAndOwner)
{
    CRecordingControl* child = Add(4, 5, MakeRect(0, 0, 20, 20));
    ASSERT_FALSE(m_seen.empty());
    EXPECT_EQ(m_seen.back().message, KTM_ADDED);
    // KTM_ADDED carries the layer in wParam and the container in lParam.
    EXPECT_EQ(m_seen.back().wParam, reinterpret_cast<WPARAM>(m_container->FindLayer(4)));
    EXPECT_EQ(m_seen.back().lParam, reinterpret_cast<LPARAM>(m_container));
    EXPECT_EQ(child->GetLayer(), m_container->FindLayer(4));
}

TEST(WidgetGeometry, InclusiveRectanglesAndScreenPositions)
{
    std::vector<CSeenMessage> seen;
    CTestScreen screen(1, MakeRect(5, 6, 320, 240), &seen);
    auto* container = new CKtContainer(2, MakeRect(10, 20, 100, 50), nullptr, &screen);
    screen.AddChild(1, container);
    auto* child = new CKtControl(3, MakeRect(1, 2, 10, 4), nullptr, container);
    container->AddChild(1, child);
    // Width is right - left + 1: the rectangle runs from 1 to 10, which makes 10, and from 2 to 5
    // downwards, which makes 4.
    EXPECT_EQ(child->GetWidth(), 10);
    EXPECT_EQ(child->GetHeight(), 4);
    POINT position;
    child->GetScreenPos(&position);
    // The offsets of all three levels add up: 5 + 10 + 1 = 16 across and 6 + 20 + 2 = 28 down.
    EXPECT_EQ(position.x, 16);
    EXPECT_EQ(position.y, 28);
    // A container's region follows its rectangle.
    const RECT moved = MakeRect(30, 30, 10, 10);
    container->SetRect(&moved);
    EXPECT_TRUE(container->GetRegion()->Contains(30, 30));
    // The old top-left corner must no longer count as inside after the move.
    EXPECT_FALSE(container->GetRegion()->Contains(10, 20));
}

}  // namespace
