/*
 * Keeps the stream's output rows: reserve_rows sizes the buffer up front, append_rows copies in
 * each processed frame's rows, stream_result exposes the counted rows, and drop_rows shifts the
 * later rows to the front. write_row counts every written row, padding included, while row_count
 * counts only rows of fed samples.
 */
#include "mld/frame_stream.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace mld {

double* reserve_rows(FrameStream& stream, int32_t total) {
  // Two frames beyond the whole frames of the stream: the partial last frame
  // and the zero frame a flush after a full frame processes.
  const int32_t frames = std::max(total, int32_t{0}) / kFrameSize + 2;
  const int32_t capacity_rows = kRowsPerFrame * frames;
  try {
    stream.output.resize(static_cast<size_t>(capacity_rows) * kPeaqBands);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  stream.capacity_rows = capacity_rows;
  return stream.output.data();
}

void append_rows(FrameStream& stream, const double (*rows)[kPeaqBands]) {
  // A stream that has dropped rows never counts as being on its first frame again, so its first
  // row is skipped only once.
  const bool first_frame = stream.write_row == 0 && stream.dropped_rows == 0;
  const int32_t skipped = first_frame ? 1 : 0;
  const int32_t rows_written = kRowsPerFrame - skipped;
  if (stream.write_row + rows_written > stream.capacity_rows) {
    stream.capacity_rows = std::max(stream.write_row + rows_written, 2 * stream.capacity_rows);
    stream.output.resize(static_cast<size_t>(stream.capacity_rows) * kPeaqBands);
  }
  std::memcpy(&stream.output[static_cast<size_t>(stream.write_row) * kPeaqBands], rows[skipped],
              sizeof(double) * kPeaqBands * rows_written);
  stream.write_row += rows_written;
  // Rows of fed samples round up: a fill of 1000 gives 11 rows, or 10 on the first frame.
  stream.row_count += (stream.fill + kPeaqRowSamples - 1) / kPeaqRowSamples - skipped;
  stream.fill = 0;
}

PeaqResult stream_result(const FrameStream& stream) {
  return {stream.output.data(), stream.row_count, kPeaqBands};
}

void drop_rows(FrameStream& stream, int32_t rows) {
  const int32_t dropped = std::clamp(rows, int32_t{0}, stream.row_count);
  if (dropped == 0) return;
  const size_t kept_values = static_cast<size_t>(stream.write_row - dropped) * kPeaqBands;
  std::copy_n(stream.output.begin() + static_cast<std::ptrdiff_t>(dropped) * kPeaqBands,
              kept_values, stream.output.begin());
  stream.write_row -= dropped;
  stream.row_count -= dropped;
  stream.dropped_rows += dropped;
}

}  // namespace mld
