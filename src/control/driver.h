// The one pass over the archive: main header, then every file header to the end marker.
#pragma once
#include <cstdint>
#include "control/options.h"

namespace ruvedi {

extern uint16_t file_count;  // entries listed, tested or extracted

// Opens the program's own file, finds the archive in it and shows its main header.
void open_archive();
// Asks once when no command was given, then hands every file header to its
// action up to the end marker, and prints the count.
void process_entries(Command command);

}  // namespace ruvedi
