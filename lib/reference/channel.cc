/*
 * Builds one side's Channel, after checking that its mapping's stored length matches the sample
 * count, and reports the channel's lengths before and after time scaling, taken from the mapping
 * when there is one.
 */
#include "lib/reference/channel.h"

#include <utility>

#include "lib/src/check.h"

namespace sonivex {

Result<Channel> Channel::create(std::vector<float> samples, uint32_t sample_rate,
                                SharedTsmMapping mapping) {
  if (mapping) {
    SONIVEX_RETURN_IF_ERROR(check_eq(mapping->len_post_tsm(), uint64_t{samples.size()},
                                     "The length of post-scaled audio must be consistent"));
  }
  Channel channel;
  channel.samples = std::move(samples);
  channel.mapping = std::move(mapping);
  channel.sample_rate = sample_rate;
  return channel;
}

// Without a mapping both lengths are the sample count: ten plain samples give 10 and 10.
uint64_t Channel::len_post_tsm() const {
  return mapping ? mapping->len_post_tsm() : samples.size();
}

uint64_t Channel::len_pre_tsm() const {
  return mapping ? mapping->len_pre_tsm() : samples.size();
}

}  // namespace sonivex
