#include "files/probes.hpp"

#include "files/failure.hpp"
#include "os/files.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace files {

namespace {

// One look at a place for every question that needs it: the first to ask looks, and any other
// that asks meanwhile waits for that answer. (The Wine prefixes of Proton all link Z: to one
// folder: each place there is looked at once for all of them.)
class SharedLook {
  public:
    explicit SharedLook(Question ask) : ask_(std::move(ask)) {}

    bool answer() {
        std::unique_lock<std::mutex> held(lock_);
        if (!asked_) {
            asked_ = true;
            held.unlock();
            const bool found = ask_ && ask_();
            held.lock();
            answer_ = found;
            answered_.notify_all();
        }
        answered_.wait(held, [this] { return answer_.has_value(); });
        return *answer_;
    }

  private:
    Question ask_;
    std::mutex lock_;
    std::condition_variable answered_;
    bool asked_ = false;
    std::optional<bool> answer_;
};

}  // namespace

bool path_exists(const Place& place) {
    const ExistenceTest test = existence_test(place);
    return test.ask && test.ask();
}

bool path_is_taken(const Place& place) {
    os::Target found;
    throw_if_failed(shown_path(place), Step::FindTarget,
                    os::find_target(native_path(place), found));
    return found.exists;
}

Probes::Probes(QuestionPool& pool, std::chrono::milliseconds bound) : pool_(pool), bound_(bound) {}

Question Probes::question_of(ExistenceTest test) {
    if (test.drive.empty() || !test.ask) {
        return std::move(test.ask);
    }
    return [silent = silence_of(test.drive), ask = std::move(test.ask)] {
        return !silent->load() && ask();
    };
}

void Probes::give_up_on(const std::string& drive) {
    if (drive.empty()) {
        return;
    }
    silence_of(drive)->store(true);
}

const std::shared_ptr<std::atomic<bool>>& Probes::silence_of(const std::string& drive) {
    std::shared_ptr<std::atomic<bool>>& silent = silent_[drive];
    if (!silent) {
        silent = std::make_shared<std::atomic<bool>>(false);
    }
    return silent;
}

std::vector<bool> Probes::probe_paths(const std::vector<Place>& places) {
    std::vector<std::vector<Place>> lists;
    for (const Place& place : places) {
        lists.push_back({place});
    }
    std::vector<bool> found;
    for (const std::optional<size_t>& first : probe_first(lists)) {
        found.push_back(first.has_value());
    }
    return found;
}

bool Probes::probe_path(const Place& place) {
    // Alone, as a typed path: a drive that did not answer before is asked again.
    const ExistenceTest test = existence_test(place);
    const std::optional<bool> answer = pool_.answer_all({test.ask}, bound_).front();
    if (!answer) {
        give_up_on(test.drive);
    }
    return answer.value_or(false);
}

std::vector<std::optional<size_t>> Probes::probe_first(
    const std::vector<std::vector<Place>>& lists) {
    std::map<std::string, std::shared_ptr<SharedLook>> looks;  // for each place the machine knows
    std::vector<std::vector<Question>> questions;
    std::vector<std::vector<std::string>> drives;
    for (const std::vector<Place>& places : lists) {
        questions.emplace_back();
        drives.emplace_back();
        for (const Place& place : places) {
            ExistenceTest test = existence_test(place);
            drives.back().push_back(test.drive);
            if (!test.place.empty() && test.ask) {
                std::shared_ptr<SharedLook>& look = looks[test.place];
                if (!look) {
                    look = std::make_shared<SharedLook>(std::move(test.ask));
                }
                test.ask = [look] { return look->answer(); };
            }
            questions.back().push_back(question_of(std::move(test)));
        }
    }
    const auto answers = pool_.answer_in_order(
        std::move(questions), bound_, [&](size_t list, size_t i) { give_up_on(drives[list][i]); });
    std::vector<std::optional<size_t>> first(lists.size());
    for (size_t list = 0; list < answers.size(); ++list) {
        for (size_t i = 0; i < answers[list].size() && !first[list]; ++i) {
            if (answers[list][i].value_or(false)) {
                first[list] = i;
            }
        }
    }
    return first;
}

}  // namespace files
