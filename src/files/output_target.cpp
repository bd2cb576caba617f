// The one record of the output file in progress. The extract action sets it,
// the output sink writes through it, and the exit handler uses it to close and
// delete a file whose writing was cut short. Zero-initialised: no file, empty path.
#include "files/output_target.h"

namespace ruvedi {

OutputTarget output_target;

}  // namespace ruvedi
