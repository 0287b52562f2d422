// UTF-8 as the server and its client read it from strangers: one code point at a time,
// and text made safe to print on a terminal or in a log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The code point of the UTF-8 sequence at text[*i], moving *i past it; -1 (and *i
// unmoved) for a malformed, overlong, surrogate or cut-short sequence.
std::int32_t utf8_next_code_point(const std::string& text, std::size_t* i);

// text with every control character (C0 with tab and newline, DEL, C1) and every byte
// that is not UTF-8 replaced by '?'. An escape sequence then prints as the harmless text
// after its ESC: it can no longer retitle, clear or move about the player's terminal.
std::string utf8_terminal_text(const std::string& text);
