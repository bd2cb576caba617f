// Fixture for the include check: the packer reaching into the stub's files layer.
#include "archive/format.h"
#include "files/actions.h"
#include "pack/compressor/compressor.h"
#include "platform/files.h"
