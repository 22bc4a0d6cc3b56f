/*
 * Holds one channel's samples with an optional shared time-scale mapping; without a mapping, both
 * lengths are simply the sample count.
 */
#include "lib/src/channel.h"

#include <utility>

#include "lib/src/fatal.h"

namespace sonivex {

Channel::Channel(std::vector<float> samples_in, uint32_t sample_rate_in, SharedTsmMapping mapping_in)
    : samples(std::move(samples_in)), mapping(std::move(mapping_in)), sample_rate(sample_rate_in) {
  // A mapped channel's samples are its post-scaling audio, so their count must equal the mapping's
  // post-scaling length, or the run stops.
  if (mapping) {
    check_eq(mapping->len_post_tsm(), uint64_t{samples.size()},
             "The length of post-scaled audio must be consistent");
  }
}

uint64_t Channel::len_post_tsm() const {
  return mapping ? mapping->len_post_tsm() : samples.size();
}

uint64_t Channel::len_pre_tsm() const {
  return mapping ? mapping->len_pre_tsm() : samples.size();
}

}  // namespace sonivex
