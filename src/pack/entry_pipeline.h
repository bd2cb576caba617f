// Writing the entries of an archive, their data compressed side by side.
//
// The main thread reads each file in parts of kPartSize bytes, hands the
// parts to the worker threads, and writes the finished parts in archive
// order. A part is compressed on its own into whole blocks, with the
// kHistory bytes before it as history that its matches may reach into; the
// parts' bit streams are then joined bit for bit into the entry's one stream.
// Parts start at fixed offsets of the entry, so the output is the same for
// every number of threads.
//
// Memory stays bounded whatever the size of the inputs: at most kPartsAhead
// parts per thread are read and not yet written (each with its history, and
// its output once compressed). An entry of one part is written whole, stored
// when compressing does not make it smaller. An entry of several parts is
// written as its parts come, after a header whose sizes and CRC are put in
// once its end is known; should it not shrink, its compressed data is dropped
// and the file is read again and stored.
//
// A file of 4 GiB or more is several entries, its parts (input_tree.h), each
// read, compressed and written as above, one after the other: no piece spans
// two of them. A symbolic link's entry holds its target, as a file of one
// piece would.
//
// A file may change while it is read. An entry holds the bytes that were
// read, with their size and CRC: a file that is one entry is read to its end,
// whatever its size was at the walk; the parts of a large file hold the size
// the walk saw, which their records promise (what was appended is left out,
// and a file that ends sooner fails the run). A file whose size or
// modification time at the end of its read is not what the walk saw is named
// in a warning on standard error, once, and the run goes on; the caller ends
// it with exit code 1, so that a script notices.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/format.h"
#include "pack/compressor/bit_joiner.h"
#include "pack/input/input_tree.h"
#include "pack/output/archive_writer.h"
#include "pack/output/atomic_output.h"
#include "pack/output/progress.h"
#include "pack/pack_options.h"

namespace ruvedi::pack {

// Parts of at most 1 MiB: small enough that the progress bar moves within a
// large entry and that a part's buffers stay small, large enough that the
// history each part re-reads (2.5 %) and the block it ends early cost little.
inline constexpr size_t kPartSize = size_t{1} << 20;
// A match reaches at most the window's size back.
inline constexpr size_t kHistory = format::kWindowSize;
// Parts read ahead per thread, so that a worker finds the next part waiting
// while the main thread writes.
inline constexpr size_t kPartsAhead = 2;

class EntryPipeline {
 public:
  // Entry data goes through writer, which writes to output; the header of an
  // entry of several parts is later patched in output.
  EntryPipeline(const PackOptions& options, ArchiveWriter& writer, AtomicOutput& output,
                ProgressBar& progress);
  ~EntryPipeline();

  // Writes the header and data of every entry, in order, and returns the
  // number of entry data bytes written. -v prints one line per entry.
  uint64_t write_all(const std::vector<InputEntry>& entries);
  // The size of the entries' data as read, which changed files make differ
  // from the walk's sizes.
  uint64_t original_bytes() const { return original_bytes_; }
  // The files that changed while they were being read.
  size_t changed_files() const { return changed_.size(); }

 private:
  struct Piece;
  class Reader;

  HeaderFields file_header(const InputEntry& entry, const Piece& piece) const;
  void write_piece(const std::vector<InputEntry>& entries, Piece& piece);
  void write_whole_entry(const InputEntry& entry, Piece& piece);
  void begin_entry_in_parts(const InputEntry& entry, const Piece& first);
  void end_entry_in_parts(const InputEntry& entry, const Piece& last);
  uint64_t store_again(const InputEntry& entry, const Piece& last);
  // Warns, once per file, that it changed while it was being packed.
  void note_changed(const InputEntry& entry);
  void write_data(std::span<const uint8_t> bytes);
  void report(const char* how, uint64_t original, uint64_t packed, const std::string& name);

  const PackOptions& options_;
  ArchiveWriter& writer_;
  AtomicOutput& output_;
  ProgressBar& progress_;
  unsigned threads_;
  // Input bytes whose compression has finished, added to by the workers.
  std::atomic<uint64_t> done_bytes_{0};
  uint64_t packed_bytes_ = 0;
  uint64_t original_bytes_ = 0;
  std::set<std::string> changed_;  // by source path

  // The entry being written in parts.
  HeaderFields header_;
  uint64_t header_offset_ = 0;
  uint64_t data_offset_ = 0;    // where its data begins in the output
  uint64_t data_written_ = 0;   // its data bytes written so far (the garble position)
  std::unique_ptr<BitJoiner> joiner_;
  std::vector<uint8_t> scratch_;  // garbled copies
};

}  // namespace ruvedi::pack
