// The one record of the output file in progress. The extract action sets it,
// the output sink writes through it, and the exit handler uses it to close and
// delete a file whose writing was cut short. Starts with no file and an empty path.
#include "files/output_target.h"

namespace ruvedi {

OutputTarget output_target = {-1, ""};

}  // namespace ruvedi
