// Writing the entries with their data compressed side by side (see
// entry_pipeline.h).
//
// The main thread alternates between two cursors over the same list of
// pieces (a folder, an empty file, or one part of a file): the reader, which
// reads the next piece and queues its compression while fewer than the
// allowed pieces are waiting, and the writer, which waits for the oldest
// piece, keeping the progress bar moving meanwhile, and writes it. Only the
// workers touch a piece between its submission and its future becoming
// ready; the pool is destroyed before the pieces, so a failure on the main
// thread never leaves a worker writing into a freed piece.
#include "pack/entry_pipeline.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <future>

#include "archive/crc32.h"
#include "archive/garble.h"
#include "pack/compressor/compressor.h"
#include "pack/entry_builder.h"
#include "pack/input/file_bytes.h"
#include "pack/pack_error.h"
#include "pack/pack_run.h"
#include "pack/usable_cpus.h"
#include "pack/worker_pool.h"

namespace ruvedi::pack {

namespace {

// How often the bar is offered a new count while the main thread waits.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// A file of 4 GiB or more promised its size to every part's record: it
// cannot end sooner.
std::string shrank(const InputEntry& entry) {
  return entry.source + " shrank while it was being packed, below the " + std::to_string(entry.size) +
         " bytes its parts hold";
}

// Whether the file, now, is not what the walk saw.
bool differs_from_walk(const InputEntry& entry, const InputFile::Status& now) {
  return now.size != entry.size || now.mtime != entry.mtime || now.mtime_nanoseconds != entry.mtime_nanoseconds;
}

}  // namespace

struct EntryPipeline::Piece {
  size_t entry = 0;
  bool first = true;  // the entry's first part (or its only piece)
  bool last = true;   // the entry's last part
  // The part's bytes after `history` bytes that precede it in the entry.
  std::vector<uint8_t> input;
  size_t history = 0;
  uint64_t part_size() const { return input.size() - history; }
  // The part compressed, once `compressed` is ready (when it was queued).
  BitStream packed;
  std::future<void> compressed;
  bool was_compressed = false;
  // On the last part: the whole entry's size and CRC-32.
  uint64_t entry_size = 0;
  uint32_t entry_crc = 0;
  // The entry is part k >= 1 of a large file, which begins at this offset of
  // the file; 0 for an entry that holds its file whole.
  uint64_t file_part = 0;
  uint64_t file_part_offset = 0;
};

// Reads the entries' files, part by part, in archive order.
class EntryPipeline::Reader {
 public:
  Reader(const std::vector<InputEntry>& entries, EntryPipeline& pipeline) : entries_(entries), pipeline_(pipeline) {}

  bool done() const { return next_entry_ == entries_.size(); }

  std::unique_ptr<Piece> next() {
    auto piece = std::make_unique<Piece>();
    piece->entry = next_entry_;
    const InputEntry& entry = entries_[next_entry_];
    if (entry.is_folder) {
      ++next_entry_;
      return piece;
    }
    if (entry.is_link) {
      piece->input.assign(entry.link_target.begin(), entry.link_target.end());
      piece->entry_size = piece->input.size();
      piece->entry_crc = crc32_of(piece->input);
      ++next_entry_;
      return piece;
    }
    if (!file_) {
      file_ = std::make_unique<InputFile>(entry.source, FileKind::kRegular);
      offset_ = 0;
      crc_ = 0;
      tail_.clear();
      has_peeked_ = false;
      file_part_start_ = 0;
    }
    if (entry.size > kMaxEntrySize) {
      read_part_of_large_file(entry, *piece);
      return piece;
    }
    piece->first = offset_ == 0;
    piece->history = tail_.size();
    // The file is read to its end, whatever size the walk saw, as far as an
    // entry can hold.
    const size_t most = static_cast<size_t>(std::min<uint64_t>(kPartSize, kMaxEntrySize - offset_));
    // Room for what the file held when opened (most files are far smaller
    // than a part), then for a whole part should it have grown since.
    const uint64_t expected = file_->size_when_opened() > offset_ ? file_->size_when_opened() - offset_ : 0;
    size_t room = static_cast<size_t>(std::min<uint64_t>(most, expected + 1));
    piece->input.resize(tail_.size() + room);
    std::copy(tail_.begin(), tail_.end(), piece->input.begin());
    size_t got = 0;
    if (has_peeked_) piece->input[piece->history + got++] = peeked_;
    while (true) {
      got += file_->read(piece->input.data() + piece->history + got, room - got);
      if (got < room || room == most) break;
      room = most;
      piece->input.resize(tail_.size() + room);
    }
    piece->input.resize(piece->history + got);
    const uint8_t* part = piece->input.data() + piece->history;
    // A full part may be the last: one byte more tells, and opens the next part.
    has_peeked_ = got == kPartSize && offset_ + got < kMaxEntrySize && file_->read(&peeked_, 1) == 1;
    piece->last = !has_peeked_;

    crc_ = crc32_extend(crc_, {part, got});
    offset_ += got;
    if (piece->last) {
      piece->entry_size = offset_;
      piece->entry_crc = crc_;
      if (offset_ != entry.size || differs_from_walk(entry, file_->status())) pipeline_.note_changed(entry);
      file_.reset();
      ++next_entry_;
    } else {
      const size_t keep = std::min(kHistory, piece->input.size());
      tail_.assign(piece->input.end() - static_cast<long>(keep), piece->input.end());
    }
    return piece;
  }

 private:
  // The next piece of a file stored in parts (input_tree.h): pieces never
  // cross the end of a part, and each part is an entry of its own, with its
  // own CRC and no history from the part before. The file must hold exactly
  // the bytes the walk saw, which the parts' records have promised.
  void read_part_of_large_file(const InputEntry& entry, Piece& piece) {
    const uint64_t part_end = std::min(file_part_start_ + kLargeFilePartSize, entry.size);
    piece.file_part = file_part_start_ / kLargeFilePartSize + 1;
    piece.file_part_offset = file_part_start_;
    piece.first = offset_ == file_part_start_;
    piece.history = tail_.size();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kPartSize, part_end - offset_));
    piece.input.resize(tail_.size() + want);
    std::copy(tail_.begin(), tail_.end(), piece.input.begin());
    if (file_->read(piece.input.data() + piece.history, want) != want) throw PackError(shrank(entry));
    crc_ = crc32_extend(crc_, {piece.input.data() + piece.history, want});
    offset_ += want;
    piece.last = offset_ == part_end;
    if (!piece.last) {
      const size_t keep = std::min(kHistory, piece.input.size());
      tail_.assign(piece.input.end() - static_cast<long>(keep), piece.input.end());
      return;
    }
    piece.entry_size = part_end - file_part_start_;
    piece.entry_crc = crc_;
    crc_ = 0;
    tail_.clear();
    file_part_start_ = part_end;
    if (part_end < entry.size) return;
    // What was appended meanwhile stays out: the records promised entry.size.
    uint8_t more;
    if (file_->read(&more, 1) != 0 || differs_from_walk(entry, file_->status())) pipeline_.note_changed(entry);
    file_.reset();
    ++next_entry_;
  }

  const std::vector<InputEntry>& entries_;
  EntryPipeline& pipeline_;
  size_t next_entry_ = 0;
  // The file being read in parts.
  std::unique_ptr<InputFile> file_;
  uint64_t offset_ = 0;
  uint32_t crc_ = 0;
  std::vector<uint8_t> tail_;  // the last bytes read, the next part's history
  bool has_peeked_ = false;
  uint8_t peeked_ = 0;
  uint64_t file_part_start_ = 0;  // where the current part of a large file begins
};

EntryPipeline::EntryPipeline(const PackOptions& options, ArchiveWriter& writer,
                             AtomicOutput& output, ProgressBar& progress)
    : options_(options),
      writer_(writer),
      output_(output),
      progress_(progress),
      threads_(options.threads != 0 ? options.threads : usable_cpus()) {
  // Every part allocates its match finder's tables and its buffers, of a few
  // hundred KiB each, and frees them when done. By default such blocks are
  // mapped and unmapped each time, and the page faults cost a fifth of the
  // fastest level's time; kept in the heap, they are reused. The memory in
  // use stays bounded by the parts in flight.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

EntryPipeline::~EntryPipeline() = default;

uint64_t EntryPipeline::write_all(const std::vector<InputEntry>& entries) {
  Reader reader(entries, *this);
  std::deque<std::unique_ptr<Piece>> waiting;
  // Declared after the pieces, so destroyed before them (see the top).
  WorkerPool pool(threads_);
  const size_t most_waiting = kPartsAhead * threads_;
  const int level = options_.method;

  while (true) {
    while (waiting.size() < most_waiting && !reader.done()) {
      std::unique_ptr<Piece> piece = reader.next();
      if (level != 0 && piece->part_size() > 0) {
        Piece* work = piece.get();
        work->was_compressed = true;
        work->compressed = pool.submit([work, level, this] {
          work->packed = compress_part(work->input, work->history, level);
          done_bytes_ += work->part_size();
          // Only an entry of one part may still need its bytes: to be stored.
          const bool may_be_stored = work->first && work->last &&
                                     work->packed.bytes.size() >= work->part_size();
          if (!may_be_stored) std::vector<uint8_t>().swap(work->input);
        });
      }
      waiting.push_back(std::move(piece));
    }
    if (waiting.empty()) break;

    Piece& oldest = *waiting.front();
    const std::string& name = entries[oldest.entry].stored_name;
    if (oldest.compressed.valid()) {
      while (oldest.compressed.wait_for(kProgressInterval) != std::future_status::ready)
        progress_.update(done_bytes_.load(), name);
      oldest.compressed.get();  // an exception in the worker surfaces here
    } else {
      done_bytes_ += oldest.part_size();
    }
    write_piece(entries, oldest);
    progress_.update(done_bytes_.load(), name);
    waiting.pop_front();
  }
  return packed_bytes_;
}

void EntryPipeline::write_piece(const std::vector<InputEntry>& entries, Piece& piece) {
  const InputEntry& entry = entries[piece.entry];
  if (entry.is_folder) {
    writer_.write_file_header(entry_header(entry, false, !options_.dos));
    report("folder", 0, 0, entry.stored_name);
    return;
  }
  if (piece.first && piece.last) {
    write_whole_entry(entry, piece);
    return;
  }
  if (piece.first) begin_entry_in_parts(entry, piece);
  if (piece.was_compressed) {
    joiner_->append(piece.packed.bytes, piece.packed.bit_count);
  } else {
    write_data({piece.input.data() + piece.history, piece.part_size()});
  }
  if (piece.last) end_entry_in_parts(entry, piece);
}

HeaderFields EntryPipeline::file_header(const InputEntry& entry, const Piece& piece) const {
  HeaderFields h = entry_header(entry, matches_any_glob(entry.stored_name, options_.text_globs), !options_.dos);
  if (piece.file_part != 0) make_part_header(h, entry, piece.file_part, piece.file_part_offset);
  if (!options_.password.empty()) {
    h.flags |= format::kFlagGarbled;
    h.garble_modifier = garble_modifier_for(h.name);
  }
  return h;
}

void EntryPipeline::write_whole_entry(const InputEntry& entry, Piece& piece) {
  HeaderFields h = file_header(entry, piece);
  h.original_size = static_cast<uint32_t>(piece.entry_size);
  h.file_crc = piece.entry_crc;
  std::span<const uint8_t> payload(piece.input.data() + piece.history, piece.part_size());
  if (piece.was_compressed && piece.packed.bytes.size() < piece.entry_size) {
    payload = piece.packed.bytes;
    h.method = static_cast<uint8_t>(options_.method);
  }
  header_ = h;
  h.compressed_size = static_cast<uint32_t>(payload.size());
  original_bytes_ += piece.entry_size;
  writer_.write_file_header(h);
  data_written_ = 0;
  write_data(payload);
  report(h.method == format::kMethodStored ? "stored" : "packed", h.original_size,
         h.compressed_size, h.name);
}

void EntryPipeline::begin_entry_in_parts(const InputEntry& entry, const Piece& first) {
  header_ = file_header(entry, first);
  header_.method = static_cast<uint8_t>(options_.method);
  // Sizes and CRC follow at the end; the header's length does not depend on them.
  header_offset_ = output_.size();
  writer_.write_file_header(header_);
  data_offset_ = output_.size();
  data_written_ = 0;
  joiner_ = std::make_unique<BitJoiner>([this](std::span<const uint8_t> bytes) { write_data(bytes); });
}

void EntryPipeline::end_entry_in_parts(const InputEntry& entry, const Piece& last) {
  header_.original_size = static_cast<uint32_t>(last.entry_size);
  header_.file_crc = last.entry_crc;
  uint64_t data_size = last.entry_size;
  if (options_.method != 0) {
    data_size = joiner_->finish();
    if (data_size >= last.entry_size) data_size = store_again(entry, last);
  }
  joiner_.reset();
  original_bytes_ += header_.original_size;
  header_.compressed_size = static_cast<uint32_t>(data_size);
  output_.patch(header_offset_, encode_header_block(header_));
  report(header_.method == format::kMethodStored ? "stored" : "packed", header_.original_size,
         header_.compressed_size, header_.name);
}

// The entry did not shrink: its compressed data gives way to the file's
// bytes, read once more. Should they no longer be those that were compressed,
// the entry holds the bytes of this second read, with their size and CRC, and
// the file is reported as changed. Returns the size of the data.
uint64_t EntryPipeline::store_again(const InputEntry& entry, const Piece& last) {
  output_.truncate(data_offset_);
  packed_bytes_ -= data_written_;
  data_written_ = 0;
  header_.method = format::kMethodStored;
  InputFile file(entry.source, FileKind::kRegular);
  file.seek(last.file_part_offset);
  // A part of a large file has the size its records promised; a file that
  // is one entry is read to its end, as far as an entry can hold.
  const bool is_part = last.file_part != 0;
  const uint64_t most = is_part ? last.entry_size : kMaxEntrySize;
  std::vector<uint8_t> buffer(kPartSize);
  uint32_t crc = 0;
  uint64_t size = 0;
  while (size < most) {
    const size_t got = file.read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(kPartSize, most - size)));
    if (got == 0) break;
    crc = crc32_extend(crc, {buffer.data(), got});
    size += got;
    write_data({buffer.data(), got});
  }
  if (size < most && is_part) throw PackError(shrank(entry));
  // A part before the last of a large file is followed by more of the file.
  const bool ends_file = !is_part || last.file_part_offset + size == entry.size;
  uint8_t more;
  if (size != last.entry_size || crc != last.entry_crc || (ends_file && file.read(&more, 1) != 0) ||
      (ends_file && differs_from_walk(entry, file.status())))
    note_changed(entry);
  header_.original_size = static_cast<uint32_t>(size);
  header_.file_crc = crc;
  return size;
}

void EntryPipeline::note_changed(const InputEntry& entry) {
  if (!changed_.insert(entry.source).second) return;  // named once, however many parts
  progress_.clear();
  std::fprintf(stderr, "ruvedi-pack: warning: %s changed while it was being packed\n", entry.source.c_str());
}

void EntryPipeline::write_data(std::span<const uint8_t> bytes) {
  if (!options_.password.empty()) {
    scratch_.assign(bytes.begin(), bytes.end());
    // The key position of the entry's byte data_written_.
    const auto position = static_cast<unsigned>(data_written_ % options_.password.size());
    garble(scratch_.data(), scratch_.size(), options_.password.c_str(), header_.garble_modifier, position);
    bytes = scratch_;
  }
  writer_.write_data(bytes);
  data_written_ += bytes.size();
  packed_bytes_ += bytes.size();
}

void EntryPipeline::report(const char* how, uint64_t original, uint64_t packed,
                           const std::string& name) {
  if (options_.verbosity != Verbosity::kVerbose) return;
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%-6s %10" PRIu64 " -> %10" PRIu64 " %7s  ", how,
                original, packed, percent_text(packed, original).c_str());
  progress_.print_line(numbers + name);
}

}  // namespace ruvedi::pack
