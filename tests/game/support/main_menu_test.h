// A test over the game's main menu on the headless device: the game started and run to its menu
// before each case, and closed after it.
#pragma once

#include "tests/game/support/game_fixture.h"

#include <gtest/gtest.h>

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Start());
        m_game.RunToMainMenu();
        ASSERT_NE(m_game.App().m_pMainMenu, nullptr);
    }
    void TearDown() override { m_game.Close(); }

    CSettings& Settings() { return m_game.App().m_Settings; }

    CGameFixture m_game;
};
