// Fixture for the include check: control may include every layer.
#include "files/actions.h"
#include "decode/entry_decoder.h"
#include "archive/format.h"
#include "console/print.h"
#include "platform/files.h"
#include "control/options.h"
