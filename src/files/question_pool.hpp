// Questions to the disk that give up after a bound. A disconnected network share can keep a look
// at it waiting for half a minute or for ever; the run must not wait with it, and many such
// shares must not cost more than one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace files {

// How long a question about a drive or a folder may take before it counts as "the system cannot
// look". A slow share that answers within it still counts.
const std::chrono::milliseconds PROBE_BOUND{1500};

// A question to the disk, such as whether something exists at a place.
using Question = std::function<bool()>;

// Asks a run's questions on threads of their own. Each question has `bound` to answer, from the
// moment it is asked; one that has not answered by then counts as unanswered. A thread left
// waiting carries on alone, holding only what its question captured and its own part of the call:
// nothing reads its answer, it never delays the end of the run, and on Windows what it waits for
// is cancelled. Used from one thread at a time.
class QuestionPool {
  public:
    QuestionPool() = default;
    ~QuestionPool();
    QuestionPool(const QuestionPool&) = delete;
    QuestionPool& operator=(const QuestionPool&) = delete;

    // Asks the questions of each list in order, up to the first that answers true, and all the
    // lists at once. An empty question is false without a look. For each list, the answer of each
    // question: nothing for one that was not asked (after the first true) or did not answer in
    // time, after which its list goes on with the next question. `gave_up(list, i)` is told of
    // each question given up on, before the rest of its list is handed out.
    using GaveUp = std::function<void(size_t list, size_t question)>;
    std::vector<std::vector<std::optional<bool>>> answer_in_order(
        std::vector<std::vector<Question>> lists, std::chrono::milliseconds bound,
        const GaveUp& gave_up = nullptr);

    // The same for questions that are all asked: each one a list of its own.
    std::vector<std::optional<bool>> answer_all(std::vector<Question> questions,
                                                std::chrono::milliseconds bound);

    // Values worked out at once, each within the bound; nothing for one that did not come in time.
    template <typename T>
    std::vector<std::optional<T>> fetch_all(std::vector<std::function<T()>> fetches,
                                            std::chrono::milliseconds bound) {
        std::vector<std::shared_ptr<T>> values;
        std::vector<Question> questions;
        for (std::function<T()>& fetch : fetches) {
            values.push_back(std::make_shared<T>());
            questions.push_back([fetch = std::move(fetch), value = values.back()] {
                *value = fetch();
                return true;
            });
        }
        const std::vector<std::optional<bool>> came = answer_all(std::move(questions), bound);
        std::vector<std::optional<T>> fetched(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            if (came[i]) {
                fetched[i] = std::move(*values[i]);
            }
        }
        return fetched;
    }

    // Cancels, once more, what every thread given up on still waits for. Called as the run ends:
    // on Windows a process cannot end while one of its threads waits for the network.
    void cancel_abandoned();

  private:
    // The threads given up on, for cancelling what they wait for.
    std::vector<std::intptr_t> abandoned_;
};

}  // namespace files
