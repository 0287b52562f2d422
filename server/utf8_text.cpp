/*
 * The filter walks the text with the decoder, which moves the index only on success, so after a
 * failure the filter must step on itself or loop forever.
 */
#include "utf8_text.h"

std::int32_t utf8_next_code_point(const std::string& text, std::size_t* i) {
  const unsigned char lead = static_cast<unsigned char>(text[*i]);
  int extra = 0;
  std::int32_t cp = 0;
  std::int32_t least = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if ((lead & 0xe0) == 0xc0) {
    extra = 1, cp = lead & 0x1f, least = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    extra = 2, cp = lead & 0x0f, least = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    extra = 3, cp = lead & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  // The last byte needed is at *i + extra: a three-byte lead at index 3 of a 5-byte text needs
  // index 5, so it is refused.
  if (*i + extra >= text.size()) return -1;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[*i + k]);
    if ((c & 0xc0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3f);
  }
  // Each length has a least value: C0 AF would decode to 0x2f, below 0x80, so this overlong '/' is
  // refused.
  if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
  *i += extra + 1;
  return cp;
}

std::string utf8_terminal_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t from = i;
    const std::int32_t cp = utf8_next_code_point(text, &i);
    if (cp < 0) {
      ++i;  // one '?' per stray byte
      out += '?';
    } else if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) {
      out += '?';
    } else {
      out.append(text, from, i - from);
    }
  }
  return out;
}
