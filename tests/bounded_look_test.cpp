// Looks that give up after a bound: any number of looks that never return cost one bound together,
// and every other look is answered as if nothing had happened.
#include "host/bounded_look.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Answers = std::vector<std::optional<bool>>;

const milliseconds BOUND{400};

// Room for a slow, shared machine: a run that took one bound per look left waiting would exceed
// it as soon as two were.
const milliseconds ONE_BOUND_AND_SLACK = BOUND * 2;

host::Look answering(bool answer) {
    return [answer] { return answer; };
}

// A look that waits until the test lets it go, as one on a share whose host is gone.
class Hang {
  public:
    Hang() : ended_(end_.get_future().share()) {}
    ~Hang() { end_.set_value(); }
    host::Look look() const {
        return [ended = ended_] {
            ended.wait();
            return true;
        };
    }

  private:
    std::promise<void> end_;
    std::shared_future<void> ended_;
};

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

TEST(BoundedLookTest, AnswersAsTheLooksDoInOrder) {
    EXPECT_EQ(
        host::answer_looks({answering(true), nullptr, answering(false), answering(true)}, BOUND),
        (Answers{true, false, false, true}));
    EXPECT_EQ(host::answer_looks({nullptr, nullptr}, BOUND), (Answers{false, false}));
    EXPECT_EQ(host::answer_looks({}, BOUND), Answers{});
}

TEST(BoundedLookTest, ASlowAnswerWithinTheBoundCounts) {
    const host::Look slow = [] {
        std::this_thread::sleep_for(BOUND / 3);
        return true;
    };
    EXPECT_EQ(host::answer_looks({slow, slow, slow}, BOUND), (Answers{true, true, true}))
        << "each look has the bound to itself";
    EXPECT_EQ(host::answer_in_order({{slow, slow, slow}}, BOUND).front(),
              (Answers{true, std::nullopt, std::nullopt}));
}

TEST(BoundedLookTest, LooksThatNeverReturnCostOneBoundTogether) {
    const Hang hang;
    std::vector<host::Look> looks;
    Answers expected;
    for (int i = 0; i < 26; ++i) {
        const bool hangs = i % 3 == 1;  // 8 of the 26, as dead drives among the letters
        looks.push_back(hangs ? hang.look() : answering(i % 2 == 0));
        expected.push_back(hangs ? std::nullopt : std::optional<bool>(i % 2 == 0));
    }
    const auto start = Clock::now();
    EXPECT_EQ(host::answer_looks(looks, BOUND), expected);
    EXPECT_LT(since(start), ONE_BOUND_AND_SLACK);
    EXPECT_EQ(host::answer_looks({answering(true)}, BOUND), Answers{true})
        << "the next call is answered at once";
}

TEST(BoundedLookTest, AListGoesOnPastALookThatNeverReturnsAndStopsAtTheFirstTrue) {
    const Hang hang;
    std::atomic<bool> asked_after{false};
    const host::Look after = [&asked_after] {
        asked_after = true;
        return true;
    };
    const auto start = Clock::now();
    const auto answers =
        host::answer_in_order({{answering(false), hang.look(), answering(true), after},
                               {hang.look(), hang.look(), answering(true)},
                               {nullptr, answering(false)}},
                              BOUND);
    EXPECT_EQ(answers[0], (Answers{false, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(answers[1], (Answers{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(answers[2], (Answers{false, false}));
    EXPECT_FALSE(asked_after);
    EXPECT_LT(since(start), BOUND * 2 + ONE_BOUND_AND_SLACK) << "two hangs in a row cost two";
}

TEST(BoundedLookTest, AnAnswerThatComesTooLateIsNeverTaken) {
    std::atomic<bool> late_answer_given{false};
    const host::Look late = [&late_answer_given] {
        std::this_thread::sleep_for(BOUND * 2);
        late_answer_given = true;
        return true;
    };
    EXPECT_EQ(host::answer_looks({late}, BOUND), Answers{std::nullopt});
    // Many quick calls while the late look is still out: each gets its own answers.
    for (int i = 0; i < 200; ++i) {
        const bool answer = i % 2 == 0;
        EXPECT_EQ(host::answer_in_order({{answering(!answer), answering(answer)}}, BOUND).front(),
                  (Answers{!answer, answer ? std::optional<bool>(true) : std::nullopt}));
    }
    std::this_thread::sleep_for(BOUND * 2);
    EXPECT_TRUE(late_answer_given) << "the late look has ended in the meantime";
}

TEST(BoundedLookTest, FetchesValuesAndNothingForOneThatNeverComes) {
    const Hang hang;
    const host::Look hung = hang.look();
    const auto fetched = host::fetch_all<std::string>({[] { return std::string("a"); },
                                                       [hung] {
                                                           hung();
                                                           return std::string("never");
                                                       },
                                                       [] { return std::string("c"); }},
                                                      BOUND);
    EXPECT_EQ(fetched, (std::vector<std::optional<std::string>>{"a", std::nullopt, "c"}));
}

}  // namespace
