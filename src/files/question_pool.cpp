// The questions go to the pool's threads as tasks, a list of questions each. The asker watches the
// time of the question that each task is at; when one overstays its bound, the asker gives up on
// that task and its thread, hands the rest of the list to a new task, and lets another thread take
// the thread's place. A task is never handed out twice, so a thread that comes back late writes
// only into the task that was taken from it, which nothing reads any more.
//
// The pool starts a few threads and adds one whenever a task has waited a moment for a free
// thread: quick questions share the few, while each one that hangs soon has a thread of its own.
// The threads share the pool's state with it, so that one left waiting may outlive the pool.
// Every other thread has ended when the pool is gone: under Wine, a thread still on its way out
// as the process ends can hold up the process's end until Wine kills it, and the run's exit code
// is lost with it.
#include "files/question_pool.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "os/process.hpp"

namespace files {

namespace {

using Clock = std::chrono::steady_clock;

// Threads started at once for waiting tasks, and the most the pool keeps. Quick questions gain
// nothing from more threads than the machine has cores; slow ones get more as they wait.
const size_t FIRST_THREADS = 2;
const size_t MOST_THREADS = 64;

// How long a task may wait for a free thread before the pool adds one.
const std::chrono::milliseconds PATIENCE{5};

struct Worker;

struct Task {
    // The questions of the list from `first` on; the list is shared with its other tasks.
    Task(std::shared_ptr<const std::vector<Question>> list, size_t first)
        : questions(std::move(list)), first(first), answers(questions->size() - first, 0) {}

    std::shared_ptr<const std::vector<Question>> questions;
    size_t first;
    std::vector<char> answers;  // answers[i] is given once `answered` is past i
    std::atomic<size_t> answered{0};
    std::atomic<Clock::rep> asked_at{0};  // when the question at `answered` was asked; 0: not yet
    std::atomic<bool> abandoned{false};
    // Under the pool's lock:
    bool finished = false;
    std::shared_ptr<Worker> worker;
};

struct Worker {
    std::intptr_t thread = 0;  // for cancelling what it waits for
    // Under the pool's lock:
    std::thread runner;  // joined as the pool ends, or let go when given up on
    bool busy = false;   // asking a task's questions
};

Clock::rep now() {
    return Clock::now().time_since_epoch().count();
}

void ask(Task& task) {
    for (size_t i = 0; i < task.answers.size(); ++i) {
        if (task.abandoned.load()) {
            return;
        }
        const Question& question = (*task.questions)[task.first + i];
        const bool answer = question && question();
        task.answers[i] = answer;
        // The next question's start before the count: whoever sees the count sees when it began.
        task.asked_at.store(now());
        task.answered.store(i + 1);
        if (answer) {
            return;
        }
    }
}

}  // namespace

struct QuestionPool::Shared {
    std::mutex lock;
    std::condition_variable has_work;
    std::condition_variable progress;
    std::deque<std::shared_ptr<Task>> queue;
    size_t idle = 0;
    std::list<std::shared_ptr<Worker>> serving;  // the threads not given up on
    size_t unfinished = 0;    // tasks handed out and neither finished nor given up on
    unsigned long taken = 0;  // tasks taken from the queue so far
    std::list<std::shared_ptr<Worker>> abandoned;
    bool closing = false;  // the pool is gone: idle threads end
};

namespace {

using Shared = QuestionPool::Shared;

void work(std::shared_ptr<Shared> p, std::shared_ptr<Worker> self) {
    const std::intptr_t thread = os::this_thread_for_cancelling();
    std::unique_lock<std::mutex> held(p->lock);
    self->thread = thread;
    while (true) {
        ++p->idle;
        p->has_work.wait(held, [&p] { return !p->queue.empty() || p->closing; });
        --p->idle;
        if (p->closing) {
            os::release_thread(self->thread);
            return;
        }
        const std::shared_ptr<Task> task = p->queue.front();
        p->queue.pop_front();
        ++p->taken;
        self->busy = true;
        task->worker = self;
        task->asked_at.store(now());
        held.unlock();
        ask(*task);
        held.lock();
        self->busy = false;
        task->worker.reset();
        if (task->abandoned.load()) {
            // Another thread has taken this one's place: it ends here.
            p->abandoned.remove(self);
            os::release_thread(self->thread);
            return;
        }
        task->finished = true;
        // The asker watches the time itself: it needs waking only when everything is answered.
        if (--p->unfinished == 0) {
            p->progress.notify_all();
        }
    }
}

// Under the pool's lock.
void start_threads(const std::shared_ptr<Shared>& p, size_t count) {
    for (size_t i = 0; i < count && p->serving.size() < MOST_THREADS; ++i) {
        const std::shared_ptr<Worker> worker = std::make_shared<Worker>();
        worker->runner = std::thread(work, p, worker);
        p->serving.push_back(worker);
    }
}

// Under the pool's lock. The threads are woken by the caller, once for all it hands out.
void hand_out(const std::shared_ptr<Shared>& p, const std::shared_ptr<Task>& task) {
    p->queue.push_back(task);
    ++p->unfinished;
    if (p->queue.size() > p->idle && p->serving.size() < FIRST_THREADS) {
        start_threads(p, FIRST_THREADS - p->serving.size());
    }
}

// Under the pool's lock: the task's thread is waiting in a question that has overstayed.
void give_up(Shared& p, Task& task) {
    task.abandoned.store(true);
    --p.unfinished;
    if (task.worker) {
        task.worker->runner.detach();
        p.serving.remove(task.worker);
        p.abandoned.push_back(task.worker);
        os::cancel_waiting_io(task.worker->thread);
    }
}

// One list, handed out as tasks: the first covers the whole list, each later one the rest after a
// question that overstayed.
struct Job {
    std::shared_ptr<const std::vector<Question>> questions;
    std::vector<std::optional<bool>> answers;
    std::shared_ptr<Task> task;
    bool done = false;
};

// Takes the answers the task has given into the job's.
void collect(Job& job, size_t answered) {
    for (size_t i = 0; i < answered; ++i) {
        job.answers[job.task->first + i] = job.task->answers[i] != 0;
    }
}

bool found_true(const Job& job) {
    for (const std::optional<bool>& answer : job.answers) {
        if (answer.value_or(false)) {
            return true;
        }
    }
    return false;
}

// Under the pool's lock: looks at the job, and gives up on a question that has overstayed.
// Returns when the job's task next needs watching, or nothing for a job that is done.
std::optional<Clock::time_point> watch(const std::shared_ptr<Shared>& p, Job& job, size_t list,
                                       std::chrono::milliseconds bound,
                                       const QuestionPool::GaveUp& gave_up) {
    Task& task = *job.task;
    if (task.finished) {
        collect(job, task.answered.load());
        job.done = true;
        return std::nullopt;
    }
    const Clock::rep asked_at = task.asked_at.load();
    const Clock::time_point deadline = Clock::time_point(Clock::duration(asked_at)) + bound;
    if (asked_at == 0 || Clock::now() < deadline) {
        return asked_at == 0 ? Clock::now() + bound : deadline;
    }
    const size_t answered = task.answered.load();
    collect(job, answered);  // the question at `answered` stays unanswered
    give_up(*p, task);
    if (gave_up) {
        gave_up(list, task.first + answered);
    }
    const size_t next = task.first + answered + 1;
    if (found_true(job) || next >= job.questions->size()) {
        job.done = true;
        return std::nullopt;
    }
    job.task = std::make_shared<Task>(job.questions, next);
    hand_out(p, job.task);
    p->has_work.notify_one();
    return Clock::now() + bound;
}

}  // namespace

QuestionPool::QuestionPool() : shared_(std::make_shared<Shared>()) {}

QuestionPool::~QuestionPool() {
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> held(shared_->lock);
        shared_->closing = true;
        // A thread still busy here was not given up on only because the asker left early (an
        // exception): its question may wait for ever, so it is let go rather than waited for.
        for (const std::shared_ptr<Worker>& worker : shared_->serving) {
            if (worker->busy) {
                worker->runner.detach();
            } else {
                ending.push_back(std::move(worker->runner));
            }
        }
        shared_->serving.clear();
        shared_->has_work.notify_all();
    }
    // Idle threads end at once.
    for (std::thread& thread : ending) {
        thread.join();
    }
}

std::vector<std::vector<std::optional<bool>>> QuestionPool::answer_in_order(
    std::vector<std::vector<Question>> lists, std::chrono::milliseconds bound,
    const GaveUp& gave_up) {
    const std::shared_ptr<Shared>& p = shared_;
    std::vector<Job> jobs(lists.size());
    std::unique_lock<std::mutex> held(p->lock);
    for (size_t i = 0; i < lists.size(); ++i) {
        Job& job = jobs[i];
        job.answers.assign(lists[i].size(), std::nullopt);
        job.questions = std::make_shared<const std::vector<Question>>(std::move(lists[i]));
        job.done = std::none_of(job.questions->begin(), job.questions->end(),
                                [](const Question& question) { return !!question; });
        if (job.done) {
            job.answers.assign(job.questions->size(), false);  // empty questions, and no thread
            continue;
        }
        job.task = std::make_shared<Task>(job.questions, 0);
        hand_out(p, job.task);
    }
    p->has_work.notify_all();
    unsigned long taken_before = p->taken;
    Clock::time_point waiting_since = Clock::now();
    while (true) {
        Clock::time_point wake = Clock::time_point::max();
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (!jobs[i].done) {
                wake = std::min(
                    wake, watch(p, jobs[i], i, bound, gave_up).value_or(Clock::time_point::max()));
            }
        }
        if (wake == Clock::time_point::max()) {
            break;
        }
        // Tasks wait for a thread: one more thread when no task has been taken for a moment.
        if (!p->queue.empty()) {
            if (p->taken != taken_before) {
                taken_before = p->taken;
                waiting_since = Clock::now();
            } else if (Clock::now() - waiting_since >= PATIENCE) {
                start_threads(p, 1);
                p->has_work.notify_one();
                waiting_since = Clock::now();
            }
            wake = std::min(wake, waiting_since + PATIENCE);
        }
        p->progress.wait_until(held, wake);
    }
    std::vector<std::vector<std::optional<bool>>> answers;
    for (Job& job : jobs) {
        answers.push_back(std::move(job.answers));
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
    std::lock_guard<std::mutex> held(shared_->lock);
    for (const std::shared_ptr<Worker>& worker : shared_->abandoned) {
        os::cancel_waiting_io(worker->thread);
    }
}

}  // namespace files
