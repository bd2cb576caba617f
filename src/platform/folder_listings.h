// The names in the folders the program walks into, kept for the whole run, so
// that a name is found without regard to letter case by a look-up in memory
// instead of a read of its folder, and a file about to be made is known to be
// new without asking the system. Each folder is read once, when a name is first
// looked up in it; the names the program makes are added. Changes made by
// others while the program runs are not seen: what is found here is a hint,
// never the last word before a file is replaced (see output_file.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

namespace ruvedi::platform {

// A folder's names are known by an ID: the place of the folder's own name in
// the names of its parent, or a place of its own (new_listing) for a folder
// reached otherwise. kNoListing: a folder whose names are not kept, where only
// the exact spelling of a name is found.
inline constexpr uint32_t kNoListing = 0xFFFFFFFF;
// find_name's answer for a name that the folder's listing does not hold.
inline constexpr uint32_t kNameMissing = 0xFFFFFFFE;


// Looks up name[0..length) in the folder with this ID, open as descriptor
// (read the first time). The exact spelling wins; otherwise, when spellings
// that differ only in the letters a-z/A-Z exist, the first of them in byte
// order is written over name. Returns the place of the name found, which is
// also the ID of the folder it may be; kNameMissing when there is none; and
// kNoListing when the folder cannot be read (search permission only, an error
// part way, more names than fit): the caller asks the system for the exact
// spelling.
uint32_t find_name(uint32_t folder, int descriptor, char* name, size_t length);

// Adds a name the program made in the folder, where find_name did not find it
// (kNameMissing): a file, or a folder, which is then known to be empty. Returns
// the place of the name, the ID of the folder made. With the folder kNoListing
// (and any name), an ID for a folder reached without its parent's listing.
// kNoListing when no room is left, and the folder's listing is then given up.
uint32_t add_name(uint32_t folder, const char* name, size_t length, bool made_folder);

// Forgets every listing (for tests that change folders behind the program's back).
void forget_listings();

}  // namespace ruvedi::platform
