// Fixture for the include check: an upward include and an allowed one.
#include "control/options.h"
#include "console/print.h"
#include <cstdint>
