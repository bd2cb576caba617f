// Fixture for the include check: a sub-folder belongs to its first folder's layer.
#include "platform/system_calls.h"
#include "console/print.h"
