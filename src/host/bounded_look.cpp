// One thread answers the looks, a list at a time, and is replaced when a look keeps it past the
// bound; the looks after that one go to the new thread.
//
// The search asks in stages (the 26 drive letters; the candidate folders of the drives that are
// there), and a Steam machine may hold hundreds of Wine prefixes, each searched in turn. A list
// handed over by waking a sleeping thread costs tens of microseconds; handed to a thread that is
// watching for it, about one. So each side watches for a short while before it sleeps.
#include "host/bounded_look.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// How long the answerer watches for the next list before it sleeps, and the asker for the answers
// before it sleeps between looks.
const std::chrono::microseconds WATCH{500};

// How long the asker sleeps between looks for answers that are slow to come.
const std::chrono::milliseconds POLL{1};

// How many times a watcher reads the flag before it reads the clock and lets other threads run:
// a few microseconds' worth, so that a watch makes no call on the system while the other side is
// quick.
const int READS_PER_YIELD = 1024;

// Watches the flag until it is set (true) or the time is up (false).
bool watch(const std::atomic<bool>& flag, Clock::time_point until) {
    for (int reads = 1;; ++reads) {
        if (flag.load()) {
            return true;
        }
        if (reads % READS_PER_YIELD == 0) {
            if (Clock::now() >= until) {
                return false;
            }
            std::this_thread::yield();
        }
    }
}

// What the asker and its answering thread share. The thread holds it too, so that a thread left
// waiting keeps it alive for as long as it waits.
struct Answerer {
    std::mutex mutex;
    std::condition_variable asked;
    std::atomic<bool> has_question{false};
    std::atomic<bool> asleep{false};
    std::atomic<bool> abandoned{false};

    // The question: the looks, and whether to stop at the first true answer.
    std::vector<std::function<bool()>> looks;
    bool stop_at_first = false;

    // The answers, of which the first `answered` are given; `finished` once no more will come.
    std::vector<char> answers;
    std::atomic<size_t> answered{0};
    std::atomic<bool> finished{false};
};

void wait_for_question(Answerer& self) {
    if (!watch(self.has_question, Clock::now() + WATCH)) {
        std::unique_lock<std::mutex> lock(self.mutex);
        self.asleep.store(true);
        self.asked.wait(lock, [&] { return self.has_question.load(); });
        self.asleep.store(false);
    }
    self.has_question.store(false);
}

void answer_questions(std::shared_ptr<Answerer> self) {
    while (!self->abandoned.load()) {
        wait_for_question(*self);
        for (size_t i = 0; i < self->looks.size() && !self->abandoned.load(); ++i) {
            const bool answer = self->looks[i] && self->looks[i]();
            self->answers[i] = answer;
            self->answered.store(i + 1);
            if (answer && self->stop_at_first) {
                break;
            }
        }
        self->finished.store(true);
    }
}

// The answerer of the run's looks, started on first use and replaced when it is left waiting.
std::shared_ptr<Answerer> answerer;

Answerer& current_answerer() {
    if (!answerer) {
        answerer = std::make_shared<Answerer>();
        std::thread(answer_questions, answerer).detach();
    }
    return *answerer;
}

void ask(Answerer& self, std::vector<std::function<bool()>> looks, bool stop_at_first) {
    self.answers.assign(looks.size(), 0);
    self.looks = std::move(looks);
    self.stop_at_first = stop_at_first;
    self.answered.store(0);
    self.finished.store(false);
    self.has_question.store(true);
    // The answerer sets `asleep` before it looks for a question one last time, and the asker
    // `has_question` before it looks at `asleep`: one of the two sees the other.
    if (self.asleep.load()) {
        std::lock_guard<std::mutex> lock(self.mutex);
        self.asked.notify_one();
    }
}

struct Outcome {
    bool finished;  // false: the look after the answers kept the answerer past the bound
    size_t answers;
};

// Waits until the answerer has finished, or until a look has kept it past the bound. The answers
// that count are those given when the waiting ended.
Outcome wait_for_answers(const Answerer& self, std::chrono::milliseconds bound) {
    // A look began at the latest when the answer before it was seen.
    Clock::time_point look_began = Clock::now();
    size_t seen = 0;
    watch(self.finished, look_began + std::min<Clock::duration>(WATCH, bound));
    while (!self.finished.load()) {
        const Clock::time_point now = Clock::now();
        const size_t answered = self.answered.load();
        if (answered != seen) {
            seen = answered;
            look_began = now;
        } else if (now - look_began >= bound) {
            return {false, seen};
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(POLL, look_began + bound - now));
    }
    return {true, self.answered.load()};
}

}  // namespace

std::vector<bool> answer_looks(std::vector<std::function<bool()>> looks,
                               std::chrono::milliseconds bound, bool stop_at_first) {
    std::vector<bool> answers(looks.size(), false);
    size_t next = 0;  // the first look not answered yet
    while (
        std::any_of(looks.begin() + next, looks.end(), [](const auto& look) { return !!look; })) {
        Answerer& self = current_answerer();
        ask(self, {looks.begin() + next, looks.end()}, stop_at_first);
        const auto [finished, answered] = wait_for_answers(self, bound);
        for (size_t i = 0; i < answered; ++i) {
            answers[next + i] = self.answers[i] != 0;
        }
        if (finished || (stop_at_first && answered > 0 && answers[next + answered - 1])) {
            break;
        }
        // The look after the last answer has kept the answerer past the bound: it counts as
        // false, and the looks after it go to a new thread.
        self.abandoned.store(true);
        answerer.reset();
        next += answered + 1;
    }
    return answers;
}

}  // namespace host
