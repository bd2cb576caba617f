// Fixture for the include check: a folder that is no layer.
#include "platform/files.h"
