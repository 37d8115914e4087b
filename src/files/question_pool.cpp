// Each call asks with threads of its own, one for each list up to a limit, and ends them before it
// returns. A thread takes a list that waits and asks its questions in order. The asker watches the
// time of each question being asked; when one overstays its bound, the asker gives up on its
// thread (lets it go and, on Windows, cancels what it waits for), starts another in its place and
// puts the rest of the list back to wait. A thread given up on that comes back late finds its list
// taken from it and ends without writing anything.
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

// The most threads a call starts at once: enough for every drive of a stage, and for a stage's
// many folders in turns.
const size_t MOST_THREADS = 32;

const size_t NOBODY = std::numeric_limits<size_t>::max();

struct List {
    std::vector<Question> questions;
    std::vector<std::optional<bool>> answers;
    size_t next = 0;             // the question being asked, or the next to ask
    size_t asker = NOBODY;       // the thread asking it
    Clock::time_point asked_at;  // when the question at `next` was asked
    bool done = false;
};

// What a call shares with its threads. A thread given up on holds its share after the call.
struct Shared {
    std::mutex lock;
    std::condition_variable list_done;
    std::vector<List> lists;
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
        shared->list_done.notify_all();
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

    // Under the lock: gives up on the list's question if it has overstayed its bound, and says when
    // the list next needs watching: never, once it is done.
    Clock::time_point watch(size_t list_index, Clock::time_point now,
                            std::chrono::milliseconds bound, const QuestionPool::GaveUp& gave_up) {
        List& list = shared_->lists[list_index];
        if (list.asker != NOBODY && now >= list.asked_at + bound) {
            if (gave_up) {
                gave_up(list_index, list.next);
            }
            give_up(list);
            list.done = ++list.next == list.questions.size();
            if (!list.done) {
                shared_->waiting.push_back(list_index);
                start(1);
            }
        }
        if (list.done) {
            return Clock::time_point::max();
        }
        // A waiting list's question is asked from now on at the earliest.
        return list.asker == NOBODY ? now + bound : list.asked_at + bound;
    }

  private:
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
    threads.start(std::min(shared->waiting.size(), MOST_THREADS));
    while (true) {
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = Clock::time_point::max();
        for (size_t i = 0; i < shared->lists.size(); ++i) {
            wake = std::min(wake, threads.watch(i, now, bound, gave_up));
        }
        if (wake == Clock::time_point::max()) {
            break;
        }
        shared->list_done.wait_until(held, wake);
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
