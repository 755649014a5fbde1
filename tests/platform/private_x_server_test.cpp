// The private X display of the desktop tests, when the tests of a parallel run hold every display of
// KUVO_TEST_DISPLAYS: a test waits for one to come free instead of failing, for a bounded time.
#include "tests/platform/support/private_x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class PrivateXServerRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* range = std::getenv("KUVO_TEST_DISPLAYS")) m_range = range;
        m_holder = std::make_unique<CPrivateXServer>();
        if (!m_holder->Installed()) GTEST_SKIP() << "no Xvfb";
        ASSERT_FALSE(m_holder->Display().empty()) << m_holder->Problem();
        // The range narrowed to the one display held: every display of it is taken.
        setenv("KUVO_TEST_DISPLAYS", m_holder->Display().substr(1).c_str(), 1);
    }
    void TearDown() override
    {
        if (m_range) {
            setenv("KUVO_TEST_DISPLAYS", m_range->c_str(), 1);
        } else {
            unsetenv("KUVO_TEST_DISPLAYS");
        }
    }

    std::optional<std::string> m_range;
    std::unique_ptr<CPrivateXServer> m_holder;
};

TEST_F(PrivateXServerRange, AServerWaitsForTheDisplayOfItsRangeToComeFree)
{
    const std::string held = m_holder->Display();
    std::thread release([&] {
        std::this_thread::sleep_for(1s);
        m_holder.reset();
    });
    CPrivateXServer waiter;
    release.join();
    EXPECT_EQ(waiter.Display(), held) << waiter.Problem();
}

TEST_F(PrivateXServerRange, AServerThatWaitsInVainSaysForWhichRangeAndHowLong)
{
    CPrivateXServer waiter("1024x768x24", 300ms);
    EXPECT_EQ(waiter.Display(), "");
    EXPECT_NE(waiter.Problem().find("no display of KUVO_TEST_DISPLAYS=" + m_holder->Display().substr(1) + " came free within"),
              std::string::npos)
        << waiter.Problem();
}

}  // namespace
