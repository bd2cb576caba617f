// The check that keeps the packer from writing over a file by mistake.
//
// OUTPUT is replaced by a rename at the end of a run, so whatever held that
// name is gone. That is what a user wants when OUTPUT is an earlier
// self-extracting file or archive (packing again), and almost never otherwise:
// "ruvedi-pack README.md docs", with the OUTPUT name left out, would turn the
// README into a program. So an existing OUTPUT must look like something this
// packer writes: an archive that the extractor would find (a header id in the
// scan window with a valid header, or one at offset 0 for a bare archive).
// An empty file holds nothing to lose (mktemp makes one) and is replaced too;
// anything else needs --force. A device, pipe or socket is never replaced.
#pragma once
#include <string>

namespace ruvedi::pack {

// Throws PackError, naming the file and --force, when writing output would
// destroy a file that is not an archive.
void check_existing_output(const std::string& output, bool force);

}  // namespace ruvedi::pack
