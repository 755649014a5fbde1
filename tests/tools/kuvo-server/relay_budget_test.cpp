/*
 * Checks three limits on traffic through tables of cases: CRelayBudget for bytes and frames,
 * RelayFits for the room in an outbox, and CAskLimit for picture and state requests. In the two
 * tests that involve time, each row gets a new object that its steps share, so an outcome depends
 * on the steps before it and their order matters. Times are handed in as offsets from one start
 * point, so a row can span a minute without waiting.
 */
#include "tools/kuvo-server/ask_limit.h"
#include "tools/kuvo-server/relay_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Turns a verdict into the word the case tables use, so that a failed comparison prints readable
// lists; the overload below does the same for CAskLimit.
std::string VerdictName(CRelayBudget::EVerdict verdict)
{
    switch (verdict) {
    case CRelayBudget::EVerdict::Relay: return "relay";
    case CRelayBudget::EVerdict::Refuse: return "refuse";
    case CRelayBudget::EVerdict::Cut: return "cut";
    }
    // Reached only by a value outside the enumerators; "?" matches no table entry, so the row
    // fails.
    return "?";
}

std::string VerdictName(CAskLimit::EVerdict verdict)
{
    switch (verdict) {
    case CAskLimit::EVerdict::Forward: return "forward";
    case CAskLimit::EVerdict::Owe: return "owe";
    case CAskLimit::EVerdict::Drop: return "drop";
    }
    return "?";
}

}  // namespace

TEST(RelayBudget, FramesAndBytesWithinTheBudgetAreRelayedAndASenderGoingOnPastItIsCut)
{
    // 1,000 bytes and 2 frames a second after a burst of 3,000 bytes and 4 frames; the third
    // refusal within a second or two cuts.
    CRelayBudget::Limits limits;
    limits.bytesPerSecond = 1000;
    limits.burstBytes = 3000;
    limits.framesPerSecond = 2;
    limits.burstFrames = 4;
    // Two refusals are tolerated and the next one cuts, unless time has forgiven some in between.
    limits.refusalsBeforeCut = 2;
    limits.refusalsForgivenPerSecond = 1;
    struct Step {
        int atMs;
        int bytes;  // Below 0: a frame of that many bytes a receiver had no room for.
        const char* verdict;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Steps with the same atMs get no refill between them. In the forgiveness row, two refusals at
    // 0 are gone by 2000 and 2,000 bytes are back: 1 byte goes, then 3,000 is more than the 1,999
    // left, which gives two new refusals and a cut. In the charge row, the 5,000 only empties the
    // remaining 1,000; were it carried as a debt, the 1,000 bytes at 1000 would be refused. In the
    // last row, 500 still gives nothing, so the step back to 0 must not become the point the
    // refill counts from.
    const Case cases[] = {
        {"a burst within both budgets", {{0, 1000, "relay"}, {0, 1000, "relay"}, {0, 1000, "relay"}}},
        {"the bytes run out first", {{0, 2000, "relay"}, {0, 1000, "relay"}, {0, 1, "refuse"}}},
        {"the frames run out first", {{0, 10, "relay"}, {0, 10, "relay"}, {0, 10, "relay"}, {0, 10, "relay"}, {0, 10, "refuse"}}},
        {"a frame larger than what is left is refused, a smaller one still goes",
         {{0, 2500, "relay"}, {0, 600, "refuse"}, {0, 500, "relay"}}},
        {"the budget refills at its pace", {{0, 3000, "relay"}, {0, 1, "refuse"}, {1000, 1000, "relay"}, {1000, 1, "refuse"}}},
        {"the refill stops at the burst", {{0, 1, "relay"}, {60000, 3000, "relay"}, {60000, 1, "refuse"}}},
        {"going on past the budget cuts", {{0, 3000, "relay"}, {0, 1, "refuse"}, {0, 1, "refuse"}, {0, 1, "cut"}}},
        {"refusals are forgiven with time",
         {{0, 3000, "relay"}, {0, 1, "refuse"}, {0, 1, "refuse"}, {2000, 1, "relay"}, {2000, 3000, "refuse"},
          {2000, 3000, "refuse"}, {2000, 3000, "cut"}}},
        {"a frame held back from a receiver costs its size again",
         {{0, 1000, "relay"}, {0, -1000, "charged"}, {0, 1000, "relay"}, {0, 1, "refuse"}}},
        {"a charge takes no more than what is left, and never a refusal",
         {{0, 2000, "relay"}, {0, -5000, "charged"}, {0, 1, "refuse"}, {0, -5000, "charged"}, {0, 1, "refuse"},
          {1000, 1000, "relay"}}},
        {"a clock that goes back gives nothing", {{1000, 3000, "relay"}, {0, 1, "refuse"}, {500, 1, "refuse"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CRelayBudget budget;
        const Clock::time_point start = Clock::now();
        std::vector<std::string> verdicts;
        std::vector<std::string> expected;
        for (const Step& step : row.steps) {
            const Clock::time_point at = start + milliseconds(step.atMs);
            // The sign only marks a charge, so it is taken off before the cast; a negative int
            // cast to size_t would become a huge size.
            if (step.bytes < 0) {
                budget.Charge(limits, static_cast<std::size_t>(-step.bytes), at);
                // A charge has no verdict to compare; the fixed word keeps this list in step with
                // the expected one.
                verdicts.emplace_back("charged");
            } else {
                verdicts.push_back(VerdictName(budget.Take(limits, static_cast<std::size_t>(step.bytes), at)));
            }
            expected.emplace_back(step.verdict);
        }
        // Comparing whole lists shows the full sequence on a failure, which matters because one
        // wrong step shifts the budget for those after it.
        EXPECT_EQ(verdicts, expected);
    }
}

// The limit applies to the unsent bytes and the new frame together, and reaching it exactly still
// fits: for a player 600 + 100 = 700 goes and 601 + 100 = 701 does not. The last row shows that an
// empty outbox makes no exception for a large frame.
TEST(RelayBudget, APlayersFramesMayFillMostOfAnOutboxAndAWatchersAQuarter)
{
    struct Case {
        const char* name;
        std::size_t unsent;
        std::size_t frame;
        bool fromPlayer;
        bool fits;
    };
    // An outbox of 800 bytes: 700 for a player's frames, 200 for a watcher's.
    const Case cases[] = {
        {"a player's frame into an empty outbox", 0, 500, true, true},
        {"a player's frame up to seven eighths", 600, 100, true, true},
        {"a player's frame past seven eighths", 601, 100, true, false},
        {"a watcher's frame up to a quarter", 100, 100, false, true},
        {"a watcher's frame past a quarter", 101, 100, false, false},
        {"a watcher's frame larger than a quarter of an empty outbox", 0, 201, false, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RelayFits(row.unsent, row.frame, row.fromPlayer, 800), row.fits);
    }
}

TEST(AskLimit, PictureRequestsBeyondTheirPaceAreOwedOnceAndStateRequestsDropped)
{
    CAskLimit::Limits limits;
    limits.pictureBurst = 2;
    // One picture every two seconds, which is why the steps below pay or ask again at 2000 and
    // 4000.
    limits.picturesPerSecond = 0.5;
    limits.stateBurst = 2;
    limits.statesPerSecond = 1;
    struct Step {
        int atMs;
        char what;  // 'p' a picture request, 's' a state request, '$' paying what is owed.
        const char* outcome;  // A verdict, or "paid" / "nothing" for '$'.
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first row two requests are owed at 0, but a single payment at 2000 settles both. In
    // the second, the request at 2000 is owed although the pace allows one by then, because the
    // older debt has the first claim; paying it uses up that allowance, and the next picture goes
    // on at 4000. Paying at 0 gives nothing, since a debt still waits for the pace.
    const Case cases[] = {
        {"pictures within the burst go on, one request stands for those beyond it",
         {{0, 'p', "forward"}, {0, 'p', "forward"}, {0, 'p', "owe"}, {0, 'p', "owe"}, {0, '$', "nothing"},
          {2000, '$', "paid"}, {2000, '$', "nothing"}}},
        {"an owed request goes before a new one",
         {{0, 'p', "forward"}, {0, 'p', "forward"}, {0, 'p', "owe"}, {2000, 'p', "owe"}, {2000, '$', "paid"},
          {2000, '$', "nothing"}, {4000, 'p', "forward"}}},
        {"nothing owed, nothing paid", {{10000, '$', "nothing"}, {10000, 'p', "forward"}}},
        {"state requests beyond their pace are dropped",
         {{0, 's', "forward"}, {0, 's', "forward"}, {0, 's', "drop"}, {1000, 's', "forward"}, {1000, 's', "drop"}}},
        {"the two paces are apart",
         {{0, 'p', "forward"}, {0, 'p', "forward"}, {0, 's', "forward"}, {0, 's', "forward"}, {0, 'p', "owe"},
          {0, 's', "drop"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CAskLimit asks;
        const Clock::time_point start = Clock::now();
        std::vector<std::string> outcomes;
        std::vector<std::string> expected;
        for (const Step& step : row.steps) {
            const Clock::time_point at = start + milliseconds(step.atMs);
            // Paying is a call of its own and not a kind of request, so it is sorted out before
            // the letter is mapped to a kind.
            if (step.what == '$')
                outcomes.emplace_back(asks.PayOwed(limits, at) ? "paid" : "nothing");
            else
                outcomes.push_back(VerdictName(asks.Admit(
                    limits, step.what == 'p' ? CAskLimit::EKind::Picture : CAskLimit::EKind::State, at)));
            expected.emplace_back(step.outcome);
        }
        EXPECT_EQ(outcomes, expected);
    }
}
