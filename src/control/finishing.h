// The end of the pass over the archive, before its count line: what the
// entries left to the end of the run.
#pragma once
#include "control/options.h"

namespace ruvedi {

// After the last entry of a test or an extraction: a file in parts left
// unfinished, after an extraction the links and folders the extract action
// left to the end (files/deferred.h), and last a damaged record of the main
// header's ("Bad extension record for" the program's name, one error: the
// command it may have held is not run). Each counts in the count line and the
// errors as an entry would. A listing has none of them.
void finish_run(Command command);

}  // namespace ruvedi
