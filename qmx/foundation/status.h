// Process status variables for client code that runs long computations and
// reports progress. The library itself never reads or writes them after
// start-up; they are process-wide and unsynchronised.
#pragma once

#include "qmx/foundation/types.h"

namespace qmx {

// Progress of the client's running computation; 0 after start-up.
extern Double ProcStat;
// The previous value of ProcStat, for clients that report changes; 0.
extern Double LastProcStat;
// Set by a client to ask its running computation to stop; false.
extern Boolean AbortMathProc;
// The client's progress callback; empty.
extern FeedBackProcType MathFeedBackProc;

}  // namespace qmx
