// Each call asks with threads of its own, and ends them before it returns. A thread takes a list
// that waits and asks its questions in order. Quick questions share two threads; the asker watches
// the time of each question being asked, and when one is slow, starts one more thread for the
// lists that wait. When a question overstays its bound, the asker gives up on its thread (lets it
// go and, on Windows, cancels what it waits for) and puts the rest of its list back to wait, with a
// thread to take it. A thread given up on that comes back late finds its list taken from it and
// ends without writing anything.
//
// Every thread not given up on has ended when the call returns: under Wine, a thread still on its
// way out as the process ends can hold up the process's end until Wine kills it, and the run's
// exit code is lost with it.
#include "files/question_pool.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "os/process.hpp"

namespace files {

namespace {

using Clock = std::chrono::steady_clock;

// The threads a call starts with. Quick questions gain nothing from more (measured: more threads
// made a search of 200 prefixes slower on two cores), slow ones get more as they come.
const size_t FIRST_THREADS = 2;

// How long a question may take before the lists that wait get one more thread, and the most
// threads that slow questions get so.
const std::chrono::milliseconds SLOW{5};
const size_t MOST_THREADS = 64;

const size_t NOBODY = std::numeric_limits<size_t>::max();

struct List {
    std::vector<Question> questions;
    std::vector<std::optional<bool>> answers;
    size_t next = 0;             // the question being asked, or the next to ask
    size_t asker = NOBODY;       // the thread asking it
    Clock::time_point asked_at;  // when the question at `next` was asked
    bool relieved = false;       // that question is slow, and a thread was started for the rest
    bool done = false;
};

// What a call shares with its threads. A thread given up on holds its share after the call.
struct Shared {
    std::mutex lock;
    std::condition_variable all_done;  // the asker watches the time itself, and needs no other call
    std::vector<List> lists;
    size_t unfinished = 0;
    std::deque<size_t> waiting;          // lists that no thread asks
    std::vector<std::intptr_t> handles;  // each thread's, for cancelling what it waits for
};

void ask_lists(const std::shared_ptr<Shared>& shared, size_t self) {
    const std::intptr_t handle = os::this_thread_for_cancelling();
    std::unique_lock<std::mutex> held(shared->lock);
    shared->handles[self] = handle;
    while (!shared->waiting.empty()) {
        List& list = shared->lists[shared->waiting.front()];
        shared->waiting.pop_front();
        list.asker = self;
        while (!list.done) {
            const Question& question = list.questions[list.next];
            list.asked_at = Clock::now();
            list.relieved = false;
            held.unlock();
            const bool answer = question && question();
            held.lock();
            if (list.asker != self) {
                return;  // given up on: the list went on without this thread
            }
            list.answers[list.next] = answer;
            list.done = answer || ++list.next == list.questions.size();
        }
        list.asker = NOBODY;
        if (--shared->unfinished == 0) {
            shared->all_done.notify_all();
        }
    }
}

// The threads of one call. However the call ends, each one not given up on has ended when it
// returns; one still asking then (the asker left by an exception) is given up on.
class Threads {
  public:
    Threads(std::shared_ptr<Shared> shared, std::vector<std::intptr_t>& abandoned)
        : shared_(std::move(shared)), abandoned_(abandoned) {}
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

    ~Threads() {
        {
            std::lock_guard<std::mutex> held(shared_->lock);
            shared_->waiting.clear();
            for (List& list : shared_->lists) {
                if (list.asker != NOBODY) {
                    give_up(list);
                }
            }
        }
        for (size_t i = 0; i < threads_.size(); ++i) {
            if (threads_[i].joinable()) {
                threads_[i].join();
                os::release_thread(shared_->handles[i]);
            }
        }
    }

    // Under the lock.
    void start(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            shared_->handles.push_back(0);
            threads_.emplace_back(ask_lists, shared_, threads_.size());
        }
    }

    // Under the lock: starts a thread for the lists that wait when the list's question is slow,
    // gives up on it when it has overstayed its bound, and says when the list next needs watching:
    // never, once it is done.
    Clock::time_point watch(size_t list_index, Clock::time_point now,
                            std::chrono::milliseconds bound, const QuestionPool::GaveUp& gave_up) {
        List& list = shared_->lists[list_index];
        if (list.asker != NOBODY && now >= list.asked_at + bound) {
            if (gave_up) {
                gave_up(list_index, list.next);
            }
            give_up(list);
            go_on_after_given_up(list_index);
            // Another thread in the place of that one, so that every thread may hang and the lists
            // that wait are still asked.
            if (!shared_->waiting.empty()) {
                start(1);
            }
        } else if (list.asker != NOBODY && !list.relieved && now >= list.asked_at + SLOW) {
            list.relieved = true;
            if (!shared_->waiting.empty() && threads_.size() < MOST_THREADS) {
                start(1);
            }
        }
        if (list.done) {
            return Clock::time_point::max();
        }
        if (list.asker == NOBODY) {
            return now + SLOW;  // its question is asked from now on at the earliest
        }
        return list.asked_at + (list.relieved ? bound : SLOW);
    }

  private:
    // Under the lock: the rest of a list whose question was given up on waits for a thread.
    void go_on_after_given_up(size_t list_index) {
        List& list = shared_->lists[list_index];
        list.done = ++list.next == list.questions.size();
        if (list.done) {
            --shared_->unfinished;
        } else {
            shared_->waiting.push_back(list_index);
        }
    }

    // Under the lock: the list's thread waits in a question whose answer nothing will read.
    void give_up(List& list) {
        const size_t thread = list.asker;
        list.asker = NOBODY;
        threads_[thread].detach();
        abandoned_.push_back(shared_->handles[thread]);
        os::cancel_waiting_io(shared_->handles[thread]);
    }

    std::shared_ptr<Shared> shared_;
    std::vector<std::intptr_t>& abandoned_;
    std::vector<std::thread> threads_;
};

// The lists as a call shares them with its threads. A list of empty questions is all false, and
// waits for no thread.
std::shared_ptr<Shared> shared_lists(std::vector<std::vector<Question>> lists) {
    const auto shared = std::make_shared<Shared>();
    for (std::vector<Question>& questions : lists) {
        List list;
        list.done = std::none_of(questions.begin(), questions.end(),
                                 [](const Question& question) { return !!question; });
        list.answers.assign(questions.size(),
                            list.done ? std::optional<bool>(false) : std::nullopt);
        list.questions = std::move(questions);
        if (!list.done) {
            shared->waiting.push_back(shared->lists.size());
            ++shared->unfinished;
        }
        shared->lists.push_back(std::move(list));
    }
    return shared;
}

}  // namespace

QuestionPool::~QuestionPool() {
    for (const std::intptr_t thread : abandoned_) {
        os::release_thread(thread);
    }
}

std::vector<std::vector<std::optional<bool>>> QuestionPool::answer_in_order(
    std::vector<std::vector<Question>> lists, std::chrono::milliseconds bound,
    const GaveUp& gave_up) {
    const std::shared_ptr<Shared> shared = shared_lists(std::move(lists));
    Threads threads(shared, abandoned_);
    std::unique_lock<std::mutex> held(shared->lock);
    threads.start(std::min(shared->waiting.size(), FIRST_THREADS));
    while (true) {
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = Clock::time_point::max();
        for (size_t i = 0; i < shared->lists.size(); ++i) {
            wake = std::min(wake, threads.watch(i, now, bound, gave_up));
        }
        if (wake == Clock::time_point::max()) {
            break;
        }
        shared->all_done.wait_until(held, wake);
    }
    std::vector<std::vector<std::optional<bool>>> answers;
    for (List& list : shared->lists) {
        answers.push_back(std::move(list.answers));
    }
    return answers;
}

std::vector<std::optional<bool>> QuestionPool::answer_all(std::vector<Question> questions,
                                                          std::chrono::milliseconds bound) {
    std::vector<std::vector<Question>> lists;
    for (Question& question : questions) {
        lists.push_back({std::move(question)});
    }
    std::vector<std::optional<bool>> answers;
    for (const std::vector<std::optional<bool>>& list : answer_in_order(std::move(lists), bound)) {
        answers.push_back(list.front());
    }
    return answers;
}

void QuestionPool::cancel_abandoned() {
    for (const std::intptr_t thread : abandoned_) {
        os::cancel_waiting_io(thread);
    }
}

}  // namespace files
