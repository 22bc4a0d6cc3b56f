/*
 * Converts bytes to standard padded base64 and back. Decoding rejects any text that is not the one
 * canonical encoding of its bytes. base64_digit_value maps the 64 digits and '+' and '/' to 0 to
 * 63, and returns -1 for anything else.
 */
#include "sonivex_support/base64.h"

#include <cstdint>

namespace sonivex {

int base64_digit_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Every 3 bytes, rounded up, take 4 characters: 4 bytes take 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // The cast through uint8_t keeps bytes above 0x7F from sign-extending into the other digits.
    uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (left > 1) n |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (left > 2) n |= static_cast<uint8_t>(bytes[i + 2]);
    out.push_back(kBase64Digits[(n >> 18) & 63]);
    out.push_back(kBase64Digits[(n >> 12) & 63]);
    // A 1-byte tail ends in two digits and "=="; a 2-byte tail ends in three digits and "=".
    out.push_back(left > 1 ? kBase64Digits[(n >> 6) & 63] : '=');
    out.push_back(left > 2 ? kBase64Digits[n & 63] : '=');
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Padding only in the last group: "xx==" or "xxx=".
    size_t padding = 0;
    // An "=" in any other place reaches base64_digit_value and fails, so padding in earlier groups
    // or in the form "xx=x" is rejected.
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int value = k < 4 - padding ? base64_digit_value(text[i + k]) : 0;
      if (value < 0) return std::nullopt;
      n = (n << 6) | static_cast<uint32_t>(value);
    }
    // Bits the padding leaves unused are zero in the canonical form, so that
    // every byte sequence has one text only.
    if ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0)) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace sonivex
