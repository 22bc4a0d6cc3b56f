#include "mld/frame_stream.h"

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
  const int32_t skipped = stream.write_row == 0 ? 1 : 0;
  const int32_t rows_written = kRowsPerFrame - skipped;
  if (stream.write_row + rows_written > stream.capacity_rows) {
    stream.capacity_rows = std::max(stream.write_row + rows_written, 2 * stream.capacity_rows);
    stream.output.resize(static_cast<size_t>(stream.capacity_rows) * kPeaqBands);
  }
  std::memcpy(&stream.output[static_cast<size_t>(stream.write_row) * kPeaqBands], rows[skipped],
              sizeof(double) * kPeaqBands * rows_written);
  stream.write_row += rows_written;
  stream.row_count += (stream.fill + kPeaqRowSamples - 1) / kPeaqRowSamples - skipped;
  stream.fill = 0;
}

PeaqResult stream_result(const FrameStream& stream) {
  return {stream.output.data(), stream.row_count, kPeaqBands};
}

}  // namespace mld
