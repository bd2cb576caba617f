// The one pass over the archive: main header, then every file header to the end marker.
#pragma once
#include <cstdint>
#include "control/options.h"

namespace ruvedi {

extern uint16_t file_count;  // entries listed, tested or extracted

void process_archive(Command command);

}  // namespace ruvedi
