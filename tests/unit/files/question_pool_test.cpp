// Questions asked by the pool's threads are answered as if asked in order, on this thread.
#include "files/question_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using Answers = std::vector<std::optional<bool>>;

const std::chrono::milliseconds BOUND{1500};

files::Question answering(bool answer) {
    return [answer] { return answer; };
}

TEST(QuestionPoolTest, AnswersAsTheQuestionsDoInOrder) {
    files::QuestionPool pool;
    EXPECT_EQ(pool.answer_all({answering(true), nullptr, answering(false), answering(true)}, BOUND),
              (Answers{true, false, false, true}));
    EXPECT_EQ(pool.answer_all({nullptr, nullptr}, BOUND), (Answers{false, false}));
    EXPECT_EQ(pool.answer_all({}, BOUND), Answers{});
    EXPECT_EQ(
        pool.answer_in_order({{answering(false), answering(true), answering(true)}, {}}, BOUND),
        (std::vector<Answers>{{false, true, std::nullopt}, {}}));
    EXPECT_EQ(pool.fetch_all<std::string>({[] { return std::string("a"); }}, BOUND),
              (std::vector<std::optional<std::string>>{"a"}));
}

// A thread on its way out as the process ends can hold up the end under Wine: when the pool is
// gone, every thread it did not give up on has ended, to the last of its thread-local objects.
struct ThreadEnd {
    ~ThreadEnd() { ++ended; }
    static std::atomic<int> ended;
};
std::atomic<int> ThreadEnd::ended{0};

TEST(QuestionPoolTest, ItsThreadsHaveEndedWhenThePoolHas) {
    // Each question waits until a second thread has started one, so that the pool is seen to use
    // more than one; a pool that used only one would keep each waiting out the second.
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::vector<files::Question> questions;
    for (int i = 0; i < 8; ++i) {
        questions.push_back([&] {
            thread_local ThreadEnd end;
            static_cast<void>(end);  // one a thread, made by its first question
            thread_local bool counted = false;
            std::unique_lock<std::mutex> held(mutex);
            if (!counted) {
                counted = true;
                ++started;
                changed.notify_all();
            }
            changed.wait_for(held, std::chrono::seconds(1), [&] { return started >= 2; });
            return false;
        });
    }
    ThreadEnd::ended = 0;
    {
        files::QuestionPool pool;
        pool.answer_all(std::move(questions), BOUND);
    }
    EXPECT_GT(started, 1);
    EXPECT_EQ(ThreadEnd::ended.load(), started);
}

}  // namespace
