// The streamed evaluation. Reading both files whole costs about 41 MB per
// channel-minute (every sample as a float, each loudness matrix); nothing in
// the results needs that, because every result is a running value over time
// and the time-scale mappings are monotonic. The files are read in blocks of
// whole frames instead, in up to three passes:
//
//  1. Bit-exactness (samples_equal_in_blocks): both files side by side, until
//     the first difference. Only asked when the set-up's other conditions
//     allow bit-exactness (same format and length, mappings that allow it).
//     A decoder's output usually differs within the first block.
//
//  2. Loudness and MLD: each side keeps one loudness engine per channel, fed
//     block by block; the rows an engine completes are taken at once into
//     that channel's row window, and rows that no later segment reads are
//     dropped. Segments are evaluated in order, all channels together; a
//     segment first pulls blocks into the side(s) whose rows it still needs.
//     Each side is read on its own demand, so a cut stretched against the
//     reference does not make the reference's rows pile up: what a window
//     holds is bounded by how far one segment's image reaches (a segment
//     inside a stretched frame reaches over the stretch). With `jobs` above
//     1 the engines of all channels and both sides that take a block run on
//     threads; each engine is fed the same samples in the same order
//     whatever the threads, and the MLD arithmetic runs on the calling
//     thread in segment, channel and band order, so the digits do not
//     depend on `jobs`.
//
//  3. Statistics: one statistics walk per channel against the final ignored
//     regions, over both files side by side. Without mappings this is no
//     pass of its own: both files then have one length, pass 2 reads them
//     side by side, block for block, and no MLD adds a region, so the walks
//     take pass 2's blocks. With a mapping both files are read again.
//
// Why the statistics need a pass of their own with a mapping: they compare
// the samples at the same file position on both sides, while the MLD reads
// each side where the mapping puts a segment (a cut stretched by seconds is
// seconds ahead), and the statistics of channel 0 need the ignored regions
// that every channel's MLD adds. Those regions depend on the
// mappings and lengths only (which segments are skipped, how far evaluated
// segments reach), never on sample values, so they are the same for every
// channel: they are worked out before pass 2, in a walk over the segments'
// places that also runs every check of the MLD evaluation in its order. So a
// mapping the evaluation refuses is refused before any loudness is
// computed, with the failure the whole-file evaluation gives (its loudness
// failures, the only ones that come before, depend on the lengths alone and
// are checked first).
//
// Threads: the engines' feeds of a block run on threads that stay for the
// whole pass (FeedWorkers); everything else runs on the calling thread.
//
// Each segment's values of all channels are told to the segment observer
// (the per-segment table, the plot) as soon as the last channel's is known;
// every check that can refuse the comparison has run by then.
//
// Many channels: a header may claim up to 65535 channels over a few bytes of
// samples. Nothing is sized by the channel count alone: a block holds at
// most kBlockSamples samples (fewer frames for more channels), and pass 2
// runs on groups of kChannelsPerGroup channels, each group in a pass of its
// own over both files, with the engines of that group only (a channel of no
// samples runs no engine). The per-channel results that stay (running MLD,
// statistics walk, report lines) take a few hundred bytes a channel. With
// more than one group the observer is told from the lists at the end (see
// evaluate_in_blocks).
//
// What stays in memory: the blocks (both sides, interleaved and per
// channel), each channel's engines and row windows for one group, each
// channel's running MLD and statistics, the ignored regions, the mappings,
// and when asked for the per-segment values (4 bytes and a bit per segment
// and channel).
#include "lib/src/stream_evaluation.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib/src/channel_statistics.h"
#include "lib/src/check.h"
#include "lib/src/peaq.h"

namespace sonivex {

namespace {

uint64_t ceil_div(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

// The channels [first, first + count) of both files, evaluated together in
// one pass.
struct ChannelGroup {
  uint16_t first = 0;
  uint16_t count = 0;
};

// The loudness frames of one channel that segments may still read: frames
// [first, end), `bands` values each.
class RowWindow {
 public:
  explicit RowWindow(size_t bands) : bands_(bands) {}

  uint64_t end() const { return first_ + (values_.size() - offset_) / bands_; }

  float value(uint64_t frame, size_t band) const {
    return values_[offset_ + static_cast<size_t>(frame - first_) * bands_ + band];
  }

  // The frames of `rows` follow on end(); those below the drop point go.
  void append(std::vector<float>& rows) {
    values_.insert(values_.end(), rows.begin(), rows.end());
    rows.clear();
    drop_below(drop_point_);
  }

  // Frames below `frame` are read no more.
  void drop_below(uint64_t frame) {
    drop_point_ = std::max(drop_point_, frame);
    const uint64_t drop = std::min(drop_point_, end()) - std::min(first_, drop_point_);
    if (first_ >= drop_point_ || drop == 0) return;
    offset_ += static_cast<size_t>(drop) * bands_;
    first_ += drop;
    if (offset_ > values_.size() / 2) {
      values_.erase(values_.begin(), values_.begin() + static_cast<ptrdiff_t>(offset_));
      offset_ = 0;
    }
  }

 private:
  size_t bands_;
  std::vector<float> values_;
  size_t offset_ = 0;
  uint64_t first_ = 0;       // frame of values_[offset_]
  uint64_t drop_point_ = 0;  // frames below are dropped as they come
};

// One side's file for pass 2 of a group of channels: their engines and row
// windows. Channel c of the side is channel group.first + c of the file.
class SideLoudness {
 public:
  SideLoudness(WavBlockReader& reader, ChannelGroup group, uint64_t len, size_t block_frames)
      : reader_(reader), group_(group), channels_(group.count), len_(len),
        block_frames_(block_frames) {}

  // The engines (their checks have run: LoudnessStream::check_channel).
  Status start(uint32_t sample_rate, double playback_level) {
    SONIVEX_RETURN_IF_ERROR(reader_.start_pass());
    channels_state_.reserve(channels_);
    for (uint16_t c = 0; c < channels_; ++c) {
      SONIVEX_ASSIGN_OR_RETURN(
          LoudnessStream stream,
          LoudnessStream::create(len_, sample_rate, playback_level, block_frames_));
      const size_t bands = stream.bands();
      channels_state_.push_back(Channel{std::move(stream), RowWindow(bands), {}, {}});
    }
    for (Channel& channel : channels_state_) take(channel);
    return Status();
  }

  // Frames available to segments: [.., ready_end()).
  uint64_t ready_end() const { return channels_state_.front().window.end(); }
  bool all_read() const { return read_ == len_; }
  size_t bands() const { return channels_state_.front().stream.bands(); }

  // Reads the next block and splits it into the channels (calling thread).
  Status read_block() {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(block_frames_, len_ - read_));
    interleaved_.resize(want * channels_);
    SONIVEX_ASSIGN_OR_RETURN(const size_t got, reader_.read_channels(interleaved_.data(), want,
                                                                     group_.first, channels_));
    SONIVEX_RETURN_IF_ERROR(check(got == want, "assertion failed: block read == block wanted"));
    for (uint16_t c = 0; c < channels_; ++c) {
      std::vector<float>& samples = channels_state_[c].block;
      samples.resize(got);
      const float* src = interleaved_.data() + c;
      for (size_t k = 0; k < got; ++k) samples[k] = src[k * channels_];
    }
    read_ += got;
    return Status();
  }

  // Feeds channel c the block read (any thread; one channel at a time).
  void feed(uint16_t c) {
    Channel& channel = channels_state_[c];
    channel.stream.feed(channel.block);
    take(channel);
  }

  float value(uint16_t c, uint64_t frame, size_t band) const {
    return channels_state_[c].window.value(frame, band);
  }

  // Channel c's samples of the block read last.
  const std::vector<float>& block(uint16_t c) const { return channels_state_[c].block; }

  void drop_below(uint64_t frame) {
    for (Channel& channel : channels_state_) channel.window.drop_below(frame);
  }

 private:
  struct Channel {
    LoudnessStream stream;
    RowWindow window;
    std::vector<float> block;
    std::vector<float> taken;
  };

  static void take(Channel& channel) {
    channel.stream.take_frames(channel.taken);
    channel.window.append(channel.taken);
  }

  WavBlockReader& reader_;
  ChannelGroup group_;
  uint16_t channels_;
  uint64_t len_;  // frames of the file that take part
  size_t block_frames_;
  uint64_t read_ = 0;
  std::vector<float> interleaved_;
  std::vector<Channel> channels_state_;
};

// Step 2·c is channel c's reference side, step 2·c + 1 its cut side.
LoudnessStep step_of_item(size_t item, uint16_t channels) {
  return LoudnessStep{static_cast<uint16_t>(item / 2), channels,
                      item % 2 == 0 ? LoudnessSide::kRef : LoudnessSide::kCut};
}

// Threads that stay for the whole pass and run each block's engine feeds:
// starting threads for every block would cost more than small blocks take.
// The calling thread takes items too. A task that throws (memory that cannot
// be had) has its exception rethrown on the calling thread once the batch is
// done.
class FeedWorkers {
 public:
  explicit FeedWorkers(uint32_t threads) {
    for (uint32_t i = 1; i < threads; ++i) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads; the calling thread still runs every item
      }
    }
  }

  ~FeedWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  FeedWorkers(const FeedWorkers&) = delete;
  FeedWorkers& operator=(const FeedWorkers&) = delete;

  void run(size_t count, const std::function<void(size_t)>& task) {
    if (workers_.empty() || count < 2) {
      for (size_t i = 0; i < count; ++i) task(i);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      task_ = &task;
      count_ = count;
      next_ = 0;
      done_ = 0;
      failure_ = nullptr;
      ++batch_;
    }
    wake_.notify_all();
    take_items();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_ == count_; });
    task_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void work() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this, seen] { return stopping_ || batch_ != seen; });
        if (stopping_) return;
        seen = batch_;
      }
      take_items();
    }
  }

  void take_items() {
    for (;;) {
      size_t item = 0;
      const std::function<void(size_t)>* task = nullptr;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (task_ == nullptr || next_ == count_) return;
        item = next_++;
        task = task_;
      }
      std::exception_ptr failure;
      try {
        (*task)(item);
      } catch (...) {
        failure = std::current_exception();
      }
      bool all_done = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failure && !failure_) failure_ = failure;
        all_done = ++done_ == count_;
      }
      if (all_done) finished_.notify_all();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void(size_t)>* task_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;
  size_t done_ = 0;
  uint64_t batch_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// Both sides' engines, pulled forward block by block as segments need rows.
class LoudnessPass {
 public:
  LoudnessPass(SideLoudness& ref, SideLoudness& cut, uint16_t channels, uint32_t jobs)
      : sides_{&ref, &cut},
        channels_(channels),
        workers_(std::min<uint32_t>(std::max<uint32_t>(jobs, 1), 2 * uint32_t{channels})) {}

  // Told after each block read on both sides at the same positions; every
  // block must then be read on both sides together (files of one length).
  void on_blocks_side_by_side(std::function<void()> told) { both_read_ = std::move(told); }

  // Reads and feeds blocks until each side holds the frames below its end.
  Status ensure(uint64_t ref_end, uint64_t cut_end) {
    const uint64_t ends[2] = {ref_end, cut_end};
    for (;;) {
      bool reading[2] = {false, false};
      for (int s = 0; s < 2; ++s) {
        reading[s] = sides_[s]->ready_end() < ends[s] && !sides_[s]->all_read();
        if (reading[s]) SONIVEX_RETURN_IF_ERROR(sides_[s]->read_block());
      }
      if (!reading[0] && !reading[1]) break;
      items_.clear();
      for (uint16_t c = 0; c < channels_; ++c) {
        for (int s = 0; s < 2; ++s) {
          if (reading[s]) items_.push_back({s, c});
        }
      }
      workers_.run(items_.size(), feed_item_);
      if (both_read_) {
        SONIVEX_RETURN_IF_ERROR(check(reading[0] && reading[1],
                                      "assertion failed: both sides read side by side"));
        both_read_();
      }
    }
    SONIVEX_RETURN_IF_ERROR(check(sides_[0]->ready_end() >= ref_end &&
                                      sides_[1]->ready_end() >= cut_end,
                                  "assertion failed: frame < self.frames"));
    return Status();
  }

 private:
  struct Item {
    int side;
    uint16_t channel;
  };
  SideLoudness* sides_[2];
  uint16_t channels_;
  FeedWorkers workers_;
  std::vector<Item> items_;
  std::function<void()> both_read_;
  const std::function<void(size_t)> feed_item_ = [this](size_t i) {
    sides_[items_[i].side]->feed(items_[i].channel);
  };
};

// Each segment's values across the channels, told to the observer as soon
// as the last channel's is known.
class SegmentTeller {
 public:
  SegmentTeller(SegmentObserver* observer, uint16_t channels)
      : observer_(observer), values_(observer ? channels : 0) {}

  void set(size_t c, std::optional<float> value) {
    if (observer_) values_[c] = value;
  }
  void skipped(uint64_t k) {
    if (!observer_) return;
    std::fill(values_.begin(), values_.end(), std::nullopt);
    observer_->segment(k, values_);
  }
  void tell(uint64_t k) {
    if (observer_) observer_->segment(k, values_);
  }

 private:
  SegmentObserver* observer_;
  std::vector<std::optional<float>> values_;
};

// Mean loudness of one band over a run of frames, summed in frame order (as
// the whole-file evaluation's band mean).
float band_mean(const SideLoudness& side, uint16_t c, SampleRange frames, size_t band) {
  float sum = 0.0f;
  for (uint64_t f = frames.start; f < frames.end; ++f) sum += side.value(c, f, band);
  return sum / static_cast<float>(frames.len());
}

struct PairLengths {
  uint64_t ref_pre = 0, ref_post = 0, cut_pre = 0, cut_post = 0;
};

PairLengths pair_lengths(const ComparisonSetup& setup) {
  const uint64_t ref_len = setup.compared_len(LoudnessSide::kRef);
  const uint64_t cut_len = setup.compared_len(LoudnessSide::kCut);
  const TsmMapping* ref = setup.ref_mapping.get();
  const TsmMapping* cut = setup.cut_mapping.get();
  return PairLengths{ref ? ref->len_pre_tsm() : ref_len, ref ? ref->len_post_tsm() : ref_len,
                     cut ? cut->len_pre_tsm() : cut_len, cut ? cut->len_post_tsm() : cut_len};
}

// The checks of building the channel pairs (Channel::create, then
// ChannelDiff::create), which are the same for every channel index.
Status check_pairs(const ComparisonSetup& setup, const WavLayout& ref, const WavLayout& cut) {
  const Config& config = setup.config;
  SONIVEX_RETURN_IF_ERROR(check(config.channels <= ref.channels && config.channels <= cut.channels,
                                "assertion failed: i < channels"));
  const uint64_t ref_len = setup.compared_len(LoudnessSide::kRef);
  const uint64_t cut_len = setup.compared_len(LoudnessSide::kCut);
  if (setup.ref_mapping) {
    SONIVEX_RETURN_IF_ERROR(check_eq(setup.ref_mapping->len_post_tsm(), ref_len,
                                     "The length of post-scaled audio must be consistent"));
  }
  if (setup.cut_mapping) {
    SONIVEX_RETURN_IF_ERROR(check_eq(setup.cut_mapping->len_post_tsm(), cut_len,
                                     "The length of post-scaled audio must be consistent"));
  }
  const PairLengths l = pair_lengths(setup);
  const uint64_t diff = l.ref_pre > l.cut_pre ? l.ref_pre - l.cut_pre : l.cut_pre - l.ref_pre;
  return check(diff < config.frame_size,
               "assertion failed: ref_channel.len_pre_tsm().abs_diff(cut_channel.len_pre_tsm()) <\n"
               "    config.frame_size");
}

// The walk over the segments' places before any loudness: the segmented
// method's checks in its order, and the regions it adds to each side's
// ignored ones (the same for every channel).
Status add_segment_regions(const ComparisonSetup& setup, const PairLengths& l,
                           uint64_t ref_frames, uint64_t cut_frames, RangeTracker& ignored_ref,
                           RangeTracker& ignored_cut) {
  const uint64_t orig_len = std::min(l.ref_pre, l.cut_pre);
  const uint64_t segments = ceil_div(orig_len, kLoudnessHop);
  SegmentCoverage coverage(setup.config.ignore_scaled, l.ref_post, l.cut_post);
  for (uint64_t k = 0; k < segments; ++k) {
    SONIVEX_ASSIGN_OR_RETURN(
        const SegmentPlace place,
        place_segment(k, orig_len, setup.ref_mapping.get(), setup.cut_mapping.get(),
                      setup.config.ignore_scaled, kLoudnessHop));
    if (place.skipped) continue;
    coverage.mark(place);
    SONIVEX_RETURN_IF_ERROR(check_frames_in_matrix(place.frames_ref, ref_frames));
    SONIVEX_RETURN_IF_ERROR(check_frames_in_matrix(place.frames_cut, cut_frames));
  }
  coverage.add_uncovered(ignored_ref, ignored_cut);
  return Status();
}

// What pass 2 of one group fills: the results of every channel of the
// comparison, indexed by channel, of which the group's take part.
struct GroupResults {
  ChannelGroup group;
  std::vector<MldAccumulator>& mlds;
  std::vector<SegmentedMld>& results;
  std::vector<uint64_t>& f_max;  // frame of each maximum, without mappings
  SegmentTeller& teller;
};

// One segment of one channel: both sides' band values (`ref_band(b)`,
// `cut_band(b)`) summed over the bands and the sum of their differences, in
// band order, added to the channel's MLD. True for a new maximum.
template <typename RefBand, typename CutBand>
bool add_segment(MldAccumulator& mld, size_t bands, RefBand ref_band, CutBand cut_band,
                 float& d) {
  float sum_ref = 0.0f;
  float sum_cut = 0.0f;
  d = 0.0f;
  for (size_t b = 0; b < bands; ++b) {
    const float r = ref_band(b);
    const float t = cut_band(b);
    sum_ref += r;
    sum_cut += t;
    d += std::fabs(r - t);
  }
  return mld.add(sum_ref, sum_cut, d);
}

// Pass 2 without mappings: loudness frame f of both sides is segment f.
Status evaluate_frames(uint64_t frames, LoudnessPass& pass, SideLoudness& ref, SideLoudness& cut,
                       GroupResults& out) {
  const ChannelGroup group = out.group;
  const size_t bands = ref.bands();
  for (uint64_t f = 0; f < frames; ++f) {
    if (ref.ready_end() <= f || cut.ready_end() <= f) {
      SONIVEX_RETURN_IF_ERROR(pass.ensure(f + 1, f + 1));
    }
    for (uint16_t c = 0; c < group.count; ++c) {
      const size_t channel = size_t{group.first} + c;
      float d = 0.0f;
      if (add_segment(
              out.mlds[channel], bands, [&](size_t b) { return ref.value(c, f, b); },
              [&](size_t b) { return cut.value(c, f, b); }, d)) {
        out.f_max[channel] = f;
      }
      out.teller.set(channel, d);
    }
    out.teller.tell(f);
    ref.drop_below(f + 1);
    cut.drop_below(f + 1);
  }
  return Status();
}

// Pass 2 with a mapping on the side under test: the segments of unscaled time.
Status evaluate_segments(const ComparisonSetup& setup, const PairLengths& l, LoudnessPass& pass,
                         SideLoudness& ref, SideLoudness& cut, GroupResults& out) {
  const uint64_t orig_len = std::min(l.ref_pre, l.cut_pre);
  const uint64_t segments = ceil_div(orig_len, kLoudnessHop);
  const ChannelGroup group = out.group;
  const size_t bands = ref.bands();
  for (uint64_t k = 0; k < segments; ++k) {
    SONIVEX_ASSIGN_OR_RETURN(
        const SegmentPlace place,
        place_segment(k, orig_len, setup.ref_mapping.get(), setup.cut_mapping.get(),
                      setup.config.ignore_scaled, kLoudnessHop));
    if (place.skipped) {
      for (uint16_t c = 0; c < group.count; ++c) out.mlds[size_t{group.first} + c].skip();
      out.teller.skipped(k);
      continue;
    }
    ref.drop_below(place.frames_ref.start);
    cut.drop_below(place.frames_cut.start);
    SONIVEX_RETURN_IF_ERROR(pass.ensure(place.frames_ref.end, place.frames_cut.end));
    for (uint16_t c = 0; c < group.count; ++c) {
      const size_t channel = size_t{group.first} + c;
      float d = 0.0f;
      if (add_segment(
              out.mlds[channel], bands,
              [&](size_t b) { return band_mean(ref, c, place.frames_ref, b); },
              [&](size_t b) { return band_mean(cut, c, place.frames_cut, b); }, d)) {
        out.results[channel].max_range_ref = place.aligned_ref;
        out.results[channel].max_range_cut = place.aligned_cut;
      }
      out.teller.set(channel, d);
    }
    out.teller.tell(k);
  }
  return Status();
}

// One statistics walk per channel against the final ignored regions.
Result<std::vector<ChannelStatisticsWalk>> statistics_walks(const ComparisonSetup& setup,
                                                            const RangeTracker& ignored_ref,
                                                            const RangeTracker& ignored_cut) {
  const uint16_t channels = setup.config.channels;
  const bool time_scaled = setup.ref_mapping || setup.cut_mapping;
  std::vector<ChannelStatisticsWalk> walks;
  walks.reserve(channels);
  for (uint16_t c = 0; c < channels; ++c) {
    SONIVEX_ASSIGN_OR_RETURN(
        ChannelStatisticsWalk walk,
        ChannelStatisticsWalk::create(ignored_ref.ranges(), ignored_cut.ranges(),
                                      setup.compared_len(LoudnessSide::kRef),
                                      setup.compared_len(LoudnessSide::kCut),
                                      setup.config.frame_size, time_scaled));
    walks.push_back(std::move(walk));
  }
  return walks;
}

std::vector<ChannelStatistics> finish_walks(const std::vector<ChannelStatisticsWalk>& walks) {
  std::vector<ChannelStatistics> statistics;
  statistics.reserve(walks.size());
  for (const ChannelStatisticsWalk& walk : walks) statistics.push_back(walk.finish());
  return statistics;
}

// Pass 3: every channel's statistics, both files side by side.
Result<std::vector<ChannelStatistics>> statistics_pass(const ComparisonSetup& setup,
                                                       WavBlockReader& ref, WavBlockReader& cut,
                                                       std::vector<ChannelStatisticsWalk>& walks,
                                                       size_t block_frames) {
  const uint16_t channels = setup.config.channels;
  const uint64_t ref_len = setup.compared_len(LoudnessSide::kRef);
  const uint64_t cut_len = setup.compared_len(LoudnessSide::kCut);
  SONIVEX_RETURN_IF_ERROR(ref.start_pass());
  SONIVEX_RETURN_IF_ERROR(cut.start_pass());
  std::vector<float> ref_block, cut_block, ref_channel, cut_channel;
  for (uint64_t pos = 0; pos < std::max(ref_len, cut_len); pos += block_frames) {
    const size_t ref_n = static_cast<size_t>(std::min<uint64_t>(block_frames, ref_len - std::min(pos, ref_len)));
    const size_t cut_n = static_cast<size_t>(std::min<uint64_t>(block_frames, cut_len - std::min(pos, cut_len)));
    ref_block.resize(ref_n * channels);
    cut_block.resize(cut_n * channels);
    SONIVEX_ASSIGN_OR_RETURN(const size_t ref_got, ref.read(ref_block.data(), ref_n));
    SONIVEX_ASSIGN_OR_RETURN(const size_t cut_got, cut.read(cut_block.data(), cut_n));
    SONIVEX_RETURN_IF_ERROR(check(ref_got == ref_n && cut_got == cut_n,
                                  "assertion failed: block read == block wanted"));
    ref_channel.resize(ref_n);
    cut_channel.resize(cut_n);
    for (uint16_t c = 0; c < channels; ++c) {
      for (size_t k = 0; k < ref_n; ++k) ref_channel[k] = ref_block[k * channels + c];
      for (size_t k = 0; k < cut_n; ++k) cut_channel[k] = cut_block[k * channels + c];
      walks[c].add(ref_channel, cut_channel);
    }
  }
  return finish_walks(walks);
}

// Tells the observer every segment from the channels' lists.
void tell_from_lists(SegmentObserver& observer, uint64_t segments,
                     const std::vector<SegmentedMld>& results) {
  std::vector<std::optional<float>> values(results.size());
  for (uint64_t k = 0; k < segments; ++k) {
    for (size_t c = 0; c < results.size(); ++c) values[c] = results[c].segment_mld[k];
    observer.segment(k, values);
  }
}

// A channel's list kept only to tell the observer: its summary as if it had
// not been kept.
void drop_list(SegmentedMld& mld) {
  if (mld.evaluated_without_list) return;
  mld.evaluated_without_list = mld.evaluated_segments();
  mld.segment_mld = SegmentMldList();
}

}  // namespace

size_t frames_per_block(size_t block_frames, uint16_t channels) {
  const size_t bounded = kBlockSamples / std::max<size_t>(channels, 1);
  return std::max<size_t>(std::min(block_frames, bounded), 1);
}

Result<bool> samples_equal_in_blocks(WavBlockReader& ref, WavBlockReader& cut,
                                     size_t block_frames) {
  const uint16_t channels = ref.layout().channels;
  block_frames = frames_per_block(block_frames, channels);
  SONIVEX_RETURN_IF_ERROR(ref.start_pass());
  SONIVEX_RETURN_IF_ERROR(cut.start_pass());
  std::vector<float> a(block_frames * channels);
  std::vector<float> b(block_frames * channels);
  for (;;) {
    SONIVEX_ASSIGN_OR_RETURN(const size_t got_a, ref.read(a.data(), block_frames));
    SONIVEX_ASSIGN_OR_RETURN(const size_t got_b, cut.read(b.data(), block_frames));
    if (got_a != got_b) return false;
    if (got_a == 0) return true;
    for (size_t i = 0; i < got_a * channels; ++i) {
      if (!(a[i] == b[i])) return false;  // NaN never equals; -0.0 equals +0.0
    }
  }
}

Result<Evaluation> evaluate_in_blocks(const ComparisonSetup& setup, WavBlockReader& ref,
                                      WavBlockReader& cut, const StreamOptions& options) {
  const uint16_t channels = setup.config.channels;
  SONIVEX_RETURN_IF_ERROR(check_pairs(setup, ref.layout(), cut.layout()));
  const PairLengths l = pair_lengths(setup);
  const uint64_t ref_len = setup.compared_len(LoudnessSide::kRef);
  const uint64_t cut_len = setup.compared_len(LoudnessSide::kCut);

  // The loudness model's checks come first on the whole-file path (channel
  // 0's reference, then its cut side), then the MLD evaluation's. The
  // progress steps are told in the order that path tells them: on one
  // thread each step right before its channel and side, so a failure stops
  // the list where the whole-file path stops it; on several, every step
  // before the MLD evaluation. The checks are the same for every channel of
  // a side, so they run once.
  const uint32_t jobs = options.evaluation.jobs;
  const auto report_steps = [&options, channels](size_t from, size_t to) {
    if (!options.evaluation.progress) return;
    for (size_t item = from; item < to; ++item) {
      options.evaluation.progress(step_of_item(item, channels));
    }
  };
  const size_t steps = size_t{channels} * 2;
  report_steps(0, 1);
  SONIVEX_RETURN_IF_ERROR(LoudnessStream::check_channel(ref_len, ref.layout().sample_rate));
  report_steps(1, 2);
  SONIVEX_RETURN_IF_ERROR(LoudnessStream::check_channel(cut_len, cut.layout().sample_rate));
  if (jobs > 1) report_steps(2, steps);

  Evaluation evaluation;
  evaluation.ignored_ref = setup.ignored_ref;
  evaluation.ignored_cut = setup.ignored_cut;
  // A mapping on the reference side alone never gets here: the set-up
  // refuses it (set_up_comparison).
  const bool segmented = setup.cut_mapping != nullptr;
  const uint64_t ref_frames = ceil_div(ref_len, kLoudnessHop);
  const uint64_t cut_frames = ceil_div(cut_len, kLoudnessHop);
  if (segmented) {
    SONIVEX_RETURN_IF_ERROR(add_segment_regions(setup, l, ref_frames, cut_frames,
                                                evaluation.ignored_ref, evaluation.ignored_cut));
  }
  if (jobs <= 1) report_steps(2, steps);

  const uint64_t segments = segmented ? ceil_div(std::min(l.ref_pre, l.cut_pre), kLoudnessHop)
                                      : std::min(ref_frames, cut_frames);
  // The channels are evaluated in groups whose engines fit the memory set
  // aside for them, each group in a pass of its own over both files. With
  // one group each segment is told to the observer as soon as every channel
  // has it; with more, no segment is complete before the last group, so
  // every channel keeps its list (a few bytes a segment, far less than the
  // samples it stands for) and the observer is told from the lists at the
  // end.
  const uint16_t group_size = std::max<uint16_t>(options.channels_per_group, 1);
  const bool one_group = channels <= group_size;
  const bool observed_later = options.observer != nullptr && !one_group;
  const bool keep_lists = options.keep_segment_mld || observed_later;
  // Each channel's results, filled by its accumulator (which refers to it).
  std::vector<SegmentedMld> results(channels);
  std::vector<MldAccumulator> mlds;
  mlds.reserve(channels);
  for (SegmentedMld& channel_results : results) {
    mlds.emplace_back(channel_results, keep_lists, segments);
  }
  std::vector<uint64_t> f_max(channels, 0);
  std::vector<ChannelStatistics> statistics(channels);
  // Every check that can refuse the comparison comes before the first
  // segment is told: the statistics walks' too, although the whole-file
  // path makes them after the MLD (no MLD check fails after the walk of the
  // segments' places above), so that nothing told is taken back.
  std::vector<ChannelStatisticsWalk> walks;
  if (options.statistics) {
    SONIVEX_ASSIGN_OR_RETURN(walks,
                             statistics_walks(setup, evaluation.ignored_ref, evaluation.ignored_cut));
  }
  if (options.observer) options.observer->begin(segments, channels, *options.detail);
  SegmentTeller teller(one_group ? options.observer : nullptr, channels);

  const size_t block_frames = frames_per_block(options.block_frames, channels);
  for (uint32_t first = 0; first < channels; first += group_size) {
    const ChannelGroup group{static_cast<uint16_t>(first),
                             static_cast<uint16_t>(std::min<uint32_t>(group_size, channels - first))};
    SideLoudness ref_loudness(ref, group, ref_len, block_frames);
    SideLoudness cut_loudness(cut, group, cut_len, block_frames);
    SONIVEX_RETURN_IF_ERROR(
        ref_loudness.start(ref.layout().sample_rate, setup.config.playback_level));
    SONIVEX_RETURN_IF_ERROR(
        cut_loudness.start(cut.layout().sample_rate, setup.config.playback_level));
    LoudnessPass pass(ref_loudness, cut_loudness, group.count, jobs);
    GroupResults out{group, mlds, results, f_max, teller};
    if (segmented) {
      SONIVEX_RETURN_IF_ERROR(evaluate_segments(setup, l, pass, ref_loudness, cut_loudness, out));
      continue;
    }
    // Without mappings both files have one length and are read side by side
    // in pass 2, and no region is added: the statistics run on its blocks.
    if (options.statistics) {
      pass.on_blocks_side_by_side([&walks, &ref_loudness, &cut_loudness, group] {
        for (uint16_t c = 0; c < group.count; ++c) {
          walks[size_t{group.first} + c].add(ref_loudness.block(c), cut_loudness.block(c));
        }
      });
    }
    SONIVEX_RETURN_IF_ERROR(evaluate_frames(segments, pass, ref_loudness, cut_loudness, out));
  }
  if (options.statistics) {
    if (segmented) {
      SONIVEX_ASSIGN_OR_RETURN(statistics, statistics_pass(setup, ref, cut, walks, block_frames));
    } else {
      statistics = finish_walks(walks);
    }
  }
  for (MldAccumulator& mld : mlds) mld.finish();
  if (observed_later) tell_from_lists(*options.observer, segments, results);
  if (!options.keep_segment_mld) {
    for (SegmentedMld& mld : results) drop_list(mld);
  }
  evaluation.channels.reserve(channels);
  for (uint16_t c = 0; c < channels; ++c) {
    SegmentedMld mld = std::move(results[c]);
    if (!segmented) {
      mld.max_range_ref = {kLoudnessHop * f_max[c], kLoudnessHop * f_max[c] + kLoudnessHop};
      mld.max_range_cut = mld.max_range_ref;
    }
    evaluation.channels.push_back({std::move(mld), statistics[c]});
  }
  return evaluation;
}

}  // namespace sonivex
