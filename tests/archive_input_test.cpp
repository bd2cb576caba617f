// The archive reader against a plain model of a file and a position: byte
// reads, bulk reads, absolute seeks and relative skips (forward, and back
// over bytes already read, as a decoder that read ahead gives them back),
// across buffer refills and past the end of the file.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "archive/archive_input.h"
#include "support/sample_data.h"

namespace ruvedi {
namespace {

TEST(ArchiveInput, MatchesAModelOfTheFile) {
  const std::vector<uint8_t> file = test::random_bytes(3 * kArchiveBufferSize + 1234, 11);
  int descriptor = memfd_create("archive", 0);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(write(descriptor, file.data(), file.size()), static_cast<ssize_t>(file.size()));
  ASSERT_EQ(lseek(descriptor, 0, SEEK_SET), 0);
  open_archive_input(descriptor);

  std::mt19937 random(5);
  uint64_t position = 0;  // the model
  auto model_byte = [&](uint64_t at) { return at < file.size() ? int{file[at]} : -1; };
  std::vector<uint8_t> chunk(2 * kArchiveBufferSize);
  for (int step = 0; step < 5000; ++step) {
    SCOPED_TRACE(step);
    switch (random() % 5) {
      case 0:
        ASSERT_EQ(archive_get_byte(), model_byte(position));
        if (position < file.size()) ++position;
        break;
      case 1: {
        size_t count = random() % chunk.size();
        size_t got = archive_read(chunk.data(), count);
        size_t expected = position < file.size() ? std::min<uint64_t>(count, file.size() - position) : 0;
        ASSERT_EQ(got, expected);
        ASSERT_TRUE(std::equal(chunk.begin(), chunk.begin() + got, file.begin() + position));
        position += got;
        break;
      }
      case 2:
        position = random() % (file.size() + 100);
        archive_seek(position);
        break;
      case 3: {
        int64_t delta = static_cast<int64_t>(random() % 20000) - 10000;  // back or forward
        archive_skip(delta);
        position = delta < 0 && static_cast<uint64_t>(-delta) > position ? 0 : position + delta;
        break;
      }
      default:
        ASSERT_EQ(archive_position(), position);
        break;
    }
    // Reads at or past the end move nothing.
    ASSERT_EQ(archive_position(), position);
  }
  // A position beyond what the system can seek to reads as the end of the file.
  archive_seek(uint64_t{1} << 63);
  EXPECT_EQ(archive_get_byte(), -1);
  archive_seek(7);
  EXPECT_EQ(archive_get_byte(), file[7]);
  close_archive_input();
}

}  // namespace
}  // namespace ruvedi
