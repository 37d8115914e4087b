// Looks at the disk that give up after a bound. A disconnected network share can keep a look at
// it waiting for half a minute or for ever; the search must not wait with it.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace host {

// How long a probe of a drive or a folder may take before it counts as "the host cannot look".
// A slow share that answers within it still counts.
const std::chrono::milliseconds PROBE_BOUND{1500};

// The answers of the looks, asked in order on a thread of their own; each look has `bound` to
// answer, and one that has not answered by then counts as false. An empty look is false without a
// look at all. With `stop_at_first`, the looks after the first true one are not asked (false).
//
// A look left waiting carries on alone, holding only what it captured: nothing reads its answer,
// and it never delays the end of the run. Called from one thread at a time.
std::vector<bool> answer_looks(std::vector<std::function<bool()>> looks,
                               std::chrono::milliseconds bound, bool stop_at_first);

}  // namespace host
