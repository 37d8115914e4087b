#include "files/probes.hpp"

#include "files/failure.hpp"
#include "os/files.hpp"

#include <algorithm>
#include <future>
#include <utility>

namespace files {

namespace {

// Tests of one place share one look: the first to ask looks, and any other that asks meanwhile
// waits for that answer. (The Wine prefixes of Proton all link Z: to one folder: each place there
// is looked at once for all of them.)
void share_looks(std::vector<std::vector<ExistenceTest>>& lists) {
    std::map<std::string, std::shared_future<bool>> looks;
    for (std::vector<ExistenceTest>& tests : lists) {
        for (ExistenceTest& test : tests) {
            if (test.place.empty() || !test.ask) {
                continue;
            }
            const auto [look, first] = looks.try_emplace(test.place);
            if (first) {
                look->second = std::async(std::launch::deferred, std::move(test.ask)).share();
            }
            test.ask = [answer = look->second] { return answer.get(); };
        }
    }
}

}  // namespace

bool path_exists(const Place& place) {
    const ExistenceTest test = existence_test(place);
    return test.ask && test.ask();
}

bool is_folder(const Place& place) {
    os::Target found;
    return os::find_target(native_path(place), found) == 0 && found.exists && found.info.is_folder;
}

bool path_is_taken(const Place& place) {
    os::Target found;
    throw_if_failed(shown_path(place), Step::FindTarget,
                    os::find_target(native_path(place), found));
    return found.exists;
}

Probes::Probes(QuestionPool& pool, std::chrono::milliseconds bound) : pool_(pool), bound_(bound) {}

Question Probes::question_of(const ExistenceTest& test) {
    if (test.drive.empty() || !test.ask) {
        return test.ask;
    }
    return [silent = silence_of(test.drive), ask = test.ask] { return !silent->load() && ask(); };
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
    std::vector<std::vector<ExistenceTest>> tests;
    for (const std::vector<Place>& places : lists) {
        tests.emplace_back();
        for (const Place& place : places) {
            tests.back().push_back(existence_test(place));
        }
    }
    share_looks(tests);
    std::vector<std::vector<Question>> questions;
    for (const std::vector<ExistenceTest>& list : tests) {
        questions.emplace_back();
        for (const ExistenceTest& test : list) {
            questions.back().push_back(question_of(test));
        }
    }
    const auto answers =
        pool_.answer_in_order(std::move(questions), bound_,
                              [&](size_t list, size_t i) { give_up_on(tests[list][i].drive); });
    std::vector<std::optional<size_t>> first(lists.size());
    for (size_t list = 0; list < answers.size(); ++list) {
        const auto found = std::find(answers[list].begin(), answers[list].end(), true);
        if (found != answers[list].end()) {
            first[list] = static_cast<size_t>(found - answers[list].begin());
        }
    }
    return first;
}

}  // namespace files
