// Questions that give up after a bound: any number of questions that never return cost one bound
// together, and every other question is answered as if nothing had happened. Every case here
// bounds a wait, so these run alone.
#include "files/question_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Answers = std::vector<std::optional<bool>>;

const milliseconds BOUND{400};

// Room for a slow, shared machine: a pool that took one bound per question left waiting would
// exceed it as soon as two were.
const milliseconds ONE_BOUND_AND_SLACK = BOUND * 2;

files::Question answering(bool answer) {
    return [answer] { return answer; };
}

// A question that waits until the test lets it go, as one on a share whose host is gone.
class Hang {
  public:
    Hang() : ended_(end_.get_future().share()) {}
    ~Hang() { end_.set_value(); }
    files::Question question() const {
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

TEST(QuestionPoolTimingTest, ASlowAnswerWithinTheBoundCounts) {
    files::QuestionPool pool;
    const files::Question slow = [] {
        std::this_thread::sleep_for(BOUND / 3);
        return true;
    };
    EXPECT_EQ(pool.answer_all({slow, slow, slow}, BOUND), (Answers{true, true, true}))
        << "each question has the bound to itself";
    EXPECT_EQ(pool.answer_in_order({{slow, slow, slow}}, BOUND).front(),
              (Answers{true, std::nullopt, std::nullopt}));
}

// The asker is woken as the last answer comes: a call whose questions all answer within the bound
// ends then, not at the bound. (A drive that answers each look in 50 ms would otherwise cost a run
// a bound for every stage of its search.)
TEST(QuestionPoolTimingTest, ACallEndsAsItsLastAnswerComes) {
    files::QuestionPool pool;
    const files::Question slow = [] {
        std::this_thread::sleep_for(BOUND / 4);
        return true;
    };
    for (int call = 0; call < 3; ++call) {
        const auto start = Clock::now();
        EXPECT_EQ(pool.answer_all({slow, slow, slow}, BOUND), (Answers{true, true, true}));
        EXPECT_LT(since(start), BOUND * 3 / 4) << "call " << call;
    }
}

TEST(QuestionPoolTimingTest, QuestionsThatNeverReturnCostOneBoundTogether) {
    files::QuestionPool pool;
    const Hang hang;
    std::vector<files::Question> questions;
    Answers expected;
    for (int i = 0; i < 26; ++i) {
        const bool hangs = i % 3 == 1;  // 8 of the 26, as dead drives among the letters
        questions.push_back(hangs ? hang.question() : answering(i % 2 == 0));
        expected.push_back(hangs ? std::nullopt : std::optional<bool>(i % 2 == 0));
    }
    const auto start = Clock::now();
    EXPECT_EQ(pool.answer_all(questions, BOUND), expected);
    EXPECT_LT(since(start), ONE_BOUND_AND_SLACK);
    EXPECT_EQ(pool.answer_all({answering(true)}, BOUND), Answers{true})
        << "the next call is answered at once";
}

// More questions that never return than the pool has threads for slow ones: every thread it has
// may be left waiting at once, and the questions after them are still asked.
TEST(QuestionPoolTimingTest, QuestionsThatNeverReturnNeverStopTheOthers) {
    files::QuestionPool pool;
    const Hang hang;
    std::vector<files::Question> questions(100, hang.question());
    questions.push_back(answering(true));
    Answers expected(100, std::nullopt);
    expected.push_back(true);
    const auto start = Clock::now();
    EXPECT_EQ(pool.answer_all(questions, BOUND), expected);
    // Two bounds, one for the first 64 of them and one for the rest, whose threads are started one
    // after another (slow under the thread checks); a bound for each of them would be a hundred.
    EXPECT_LT(since(start), BOUND * 10) << "far from a bound for each of them";
}

TEST(QuestionPoolTimingTest, AListGoesOnPastAQuestionThatNeverReturnsAndStopsAtTheFirstTrue) {
    files::QuestionPool pool;
    const Hang hang;
    const auto asked_after = std::make_shared<std::atomic<bool>>(false);
    const files::Question after = [asked_after] {
        *asked_after = true;
        return true;
    };
    std::vector<std::pair<size_t, size_t>> given_up;
    const auto start = Clock::now();
    const auto answers = pool.answer_in_order(
        {{answering(false), hang.question(), answering(true), after},
         {hang.question(), hang.question(), answering(true)},
         {nullptr, answering(false)}},
        BOUND, [&given_up](size_t list, size_t i) { given_up.emplace_back(list, i); });
    EXPECT_EQ(answers[0], (Answers{false, std::nullopt, true, std::nullopt}));
    EXPECT_EQ(answers[1], (Answers{std::nullopt, std::nullopt, true}));
    EXPECT_EQ(answers[2], (Answers{false, false}));
    EXPECT_FALSE(*asked_after);
    std::sort(given_up.begin(), given_up.end());
    EXPECT_EQ(given_up, (std::vector<std::pair<size_t, size_t>>{{0, 1}, {1, 0}, {1, 1}}));
    EXPECT_LT(since(start), BOUND * 2 + ONE_BOUND_AND_SLACK) << "two hangs in a row cost two";
}

TEST(QuestionPoolTimingTest, AnAnswerThatComesTooLateIsNeverTaken) {
    files::QuestionPool pool;
    const files::Question late = [] {
        std::this_thread::sleep_for(BOUND * 2);
        return true;
    };
    EXPECT_EQ(pool.answer_all({late}, BOUND), Answers{std::nullopt});
    // Many quick calls while the late question is still out: each gets its own answers.
    for (int i = 0; i < 200; ++i) {
        const bool answer = i % 2 == 0;
        EXPECT_EQ(pool.answer_in_order({{answering(!answer), answering(answer)}}, BOUND).front(),
                  (Answers{!answer, answer ? std::optional<bool>(true) : std::nullopt}));
    }
}

TEST(QuestionPoolTimingTest, FetchesValuesAndNothingForOneThatNeverComes) {
    files::QuestionPool pool;
    const Hang hang;
    const files::Question hung = hang.question();
    const auto fetched = pool.fetch_all<std::string>({[] { return std::string("a"); },
                                                      [hung] {
                                                          hung();
                                                          return std::string("never");
                                                      },
                                                      [] { return std::string("c"); }},
                                                     BOUND);
    EXPECT_EQ(fetched, (std::vector<std::optional<std::string>>{"a", std::nullopt, "c"}));
}

// A pool given up on its threads may go before them: what they hold of it lives on with them.
TEST(QuestionPoolTimingTest, APoolMayEndWhileItsThreadsWait) {
    const Hang hang;
    {
        files::QuestionPool pool;
        EXPECT_EQ(pool.answer_all({hang.question()}, BOUND), Answers{std::nullopt});
    }
    files::QuestionPool next;
    EXPECT_EQ(next.answer_all({answering(true)}, BOUND), Answers{true});
}

}  // namespace
