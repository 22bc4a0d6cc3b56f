// Bytes as text and back, in the standard alphabet of RFC 4648 with "="
// padding: how a JSON Lines line of the suite carries an excerpt's samples.
#ifndef SONIVEX_SUPPORT_BASE64_H_
#define SONIVEX_SUPPORT_BASE64_H_

#include <optional>
#include <string>
#include <string_view>

namespace sonivex {

/// The 64 digits, in the order of their values.
inline constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The value of one base64 digit (0 to 63), or -1 for any other character.
int base64_digit_value(char c);

/// `bytes` in base64, padded to a multiple of four characters.
std::string base64_encode(std::string_view bytes);

/// The bytes of `text` when it is base64 exactly as base64_encode writes it
/// (a multiple of four characters of the alphabet, "=" only as the padding
/// at the end, unused bits zero, no spaces or line breaks); nothing
/// otherwise. The result is never longer than three quarters of `text`.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace sonivex

#endif  // SONIVEX_SUPPORT_BASE64_H_
