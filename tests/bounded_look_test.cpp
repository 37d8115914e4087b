// Looks that give up after a bound: a look that never returns costs its bound, and the looks after
// it are answered as if nothing had happened.
#include "host/bounded_look.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Looks = std::vector<std::function<bool()>>;

const milliseconds BOUND{300};

std::function<bool()> answering(bool answer) {
    return [answer] { return answer; };
}

// A look that waits until the test lets it go, as one on a share whose host is gone.
std::function<bool()> waiting_for(std::shared_future<void> end) {
    return [end] {
        end.wait();
        return true;
    };
}

TEST(BoundedLookTest, AnswersAsTheLooksDoInOrder) {
    EXPECT_EQ(host::answer_looks({answering(true), nullptr, answering(false), answering(true)},
                                 BOUND, false),
              (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(host::answer_looks({nullptr, nullptr}, BOUND, false),
              (std::vector<bool>{false, false}));
    EXPECT_EQ(host::answer_looks({}, BOUND, false), std::vector<bool>{});
}

TEST(BoundedLookTest, ASlowAnswerWithinTheBoundCounts) {
    const std::function<bool()> slow = [] {
        std::this_thread::sleep_for(BOUND / 3);
        return true;
    };
    EXPECT_EQ(host::answer_looks({slow, slow, slow}, BOUND, false),
              (std::vector<bool>{true, true, true}))
        << "each look has the bound to itself";
}

TEST(BoundedLookTest, ALookThatNeverReturnsCostsItsBoundAndTheRestAreAnswered) {
    std::promise<void> end;
    const std::shared_future<void> ended = end.get_future().share();
    const auto start = Clock::now();
    EXPECT_EQ(host::answer_looks({answering(true), waiting_for(ended), answering(true),
                                  waiting_for(ended), answering(false)},
                                 BOUND, false),
              (std::vector<bool>{true, false, true, false, false}));
    EXPECT_GE(Clock::now() - start, 2 * BOUND);
    EXPECT_EQ(host::answer_looks({answering(true)}, BOUND, false), std::vector<bool>{true});
    end.set_value();
}

TEST(BoundedLookTest, StopsAtTheFirstTrueWhenAsked) {
    std::atomic<bool> asked_after{false};
    const std::function<bool()> after = [&asked_after] {
        asked_after = true;
        return true;
    };
    EXPECT_EQ(host::answer_looks({answering(false), nullptr, answering(true), after}, BOUND, true),
              (std::vector<bool>{false, false, true, false}));
    EXPECT_FALSE(asked_after);
}

TEST(BoundedLookTest, AnAnswerThatComesTooLateIsNeverTaken) {
    std::atomic<bool> late_answer_given{false};
    const std::function<bool()> late = [&late_answer_given] {
        std::this_thread::sleep_for(BOUND * 2);
        late_answer_given = true;
        return true;
    };
    EXPECT_EQ(host::answer_looks({late}, BOUND, false), std::vector<bool>{false});
    const std::function<bool()> slow_false = [] {
        std::this_thread::sleep_for(BOUND * 2);
        return false;
    };
    EXPECT_EQ(host::answer_looks({slow_false}, BOUND * 4, false), std::vector<bool>{false});
    EXPECT_TRUE(late_answer_given) << "the late look has ended in the meantime";
}

}  // namespace
