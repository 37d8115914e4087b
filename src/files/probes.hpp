// Whether something exists at a place: the plain test, and the bounded probes of a run's search.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/place.hpp"
#include "files/question_pool.hpp"

namespace files {

// True when a file or folder of any kind exists at the place. False when nothing is there and
// whenever the system cannot look (access refused, drive not ready, broken link, malformed path).
// Waits as long as the machine takes, as the copies of the files it tests will. Never throws,
// never prints.
bool path_exists(const Place& place);

// True when a folder is at the place; false when anything else or nothing is, and when the system
// cannot look. Never throws.
bool is_folder(const Place& place);

// Whether a file or folder of any kind is at the place, when the run must not take "cannot
// look" for "nothing there" (a backup that must not be written over): throws a Failure when
// the system cannot tell.
bool path_is_taken(const Place& place);

// The same test for the places that a run's search has not reached yet (drives, candidate
// folders, a typed path), each bounded: a test that the machine has not answered within the
// bound (a disconnected network share) counts as "cannot look", false. A drive that did not
// answer is not asked again in the run by a stage of several places (a typed path, alone, asks
// again: a disk that was spinning up may answer now). Never throws, never prints.
class Probes {
  public:
    explicit Probes(QuestionPool& pool, std::chrono::milliseconds bound = PROBE_BOUND);

    // All the places at once.
    std::vector<bool> probe_paths(const std::vector<Place>& places);
    bool probe_path(const Place& place);

    // For each list of places, the index of the first where something exists, or nothing. The
    // places of a list are tested in order, and none after the first that exists; the lists are
    // tested at once.
    std::vector<std::optional<size_t>> probe_first(const std::vector<std::vector<Place>>& lists);

    // The threads that ask the run's questions, for others to ask theirs.
    QuestionPool& pool() const { return pool_; }

  private:
    // The question of the test in a stage of several places: not asked once its drive has not
    // answered, in this stage or an earlier one.
    Question question_of(const ExistenceTest& test);
    void give_up_on(const std::string& drive);
    // The drive's flag, false until the drive is given up on; made at the first ask.
    const std::shared_ptr<std::atomic<bool>>& silence_of(const std::string& drive);

    QuestionPool& pool_;
    std::chrono::milliseconds bound_;
    // For each drive asked in the run, whether it has failed to answer: raised on the asking
    // thread, read by the pool's threads.
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> silent_;
};

}  // namespace files
