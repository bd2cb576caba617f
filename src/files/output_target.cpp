// The one record of the output file in progress. The extract action sets it,
// the output sink writes through it, and the exit handler uses it to close and
// delete a file whose writing was cut short. Zero-initialised (no data in the
// program file); run_program sets the descriptor to -1 before anything else.
#include "files/output_target.h"

namespace ruvedi {

OutputTarget output_target;

}  // namespace ruvedi
