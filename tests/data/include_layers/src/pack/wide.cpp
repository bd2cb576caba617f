// Fixture for the include check: the packer reaching into the stub's files layer.
#include "pack/compressor.h"
#include "archive/format.h"
#include "platform/files.h"
#include "files/actions.h"
