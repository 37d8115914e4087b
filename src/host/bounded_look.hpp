// Looks at the disk that give up after a bound. A disconnected network share can keep a look at
// it waiting for half a minute or for ever; the search must not wait with it, and many such shares
// must not cost more than one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace host {

// How long a probe of a drive or a folder may take before it counts as "the host cannot look".
// A slow share that answers within it still counts.
const std::chrono::milliseconds PROBE_BOUND{1500};

using Look = std::function<bool()>;

// Asks the looks of each list in order, up to the first that answers true, and all the lists at
// once, each on a thread of its own while it takes long. Each look has `bound` to answer, from the
// moment it began; one that has not answered by then counts as unanswered, and its list goes on
// with the next look. An empty look is false without a look. For each list, the answer of each
// look: nothing for one that was not asked (after the first true) or did not answer in time.
//
// A look left waiting carries on alone, holding only what it captured: nothing reads its answer,
// it never delays the end of the run, and on Windows what it waits for is cancelled. Called from
// one thread at a time.
std::vector<std::vector<std::optional<bool>>> answer_in_order(std::vector<std::vector<Look>> lists,
                                                              std::chrono::milliseconds bound);

// The same for looks that are all asked: each one a list of its own.
std::vector<std::optional<bool>> answer_looks(std::vector<Look> looks,
                                              std::chrono::milliseconds bound);

// Values worked out at once, each within the bound; nothing for one that did not come in time.
template <typename T>
std::vector<std::optional<T>> fetch_all(std::vector<std::function<T()>> fetches,
                                        std::chrono::milliseconds bound) {
    std::vector<std::shared_ptr<T>> values;
    std::vector<Look> looks;
    for (std::function<T()>& fetch : fetches) {
        values.push_back(std::make_shared<T>());
        looks.push_back([fetch = std::move(fetch), value = values.back()] {
            *value = fetch();
            return true;
        });
    }
    const std::vector<std::optional<bool>> came = answer_looks(std::move(looks), bound);
    std::vector<std::optional<T>> fetched(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (came[i]) {
            fetched[i] = std::move(*values[i]);
        }
    }
    return fetched;
}

// Cancels, once more, what every look left waiting still waits for. Called as the process ends:
// on Windows a process cannot end while one of its threads waits for the network.
void cancel_abandoned_looks();

}  // namespace host
