// The editor's lines of text: word wrapping for the notices and the stage code.
#include "flow/editor_text.h"

std::vector<std::string> editor_wrap(const std::string& text, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  std::vector<std::string> lines(1);
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      // A space inside a line stays; at a line's end it is where the line breaks.
      std::string& line = lines.back();
      if (line.size() >= w) {
        lines.emplace_back();
      } else if (!line.empty() || lines.size() == 1) {
        line += ' ';
      }
      ++i;
      continue;
    }
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    i = end;
    std::string& line = lines.back();
    if (line.size() + word.size() <= w) {
      line += word;
    } else if (word.size() <= w && !line.empty()) {
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(word);
    } else {
      // Longer than a line (a stage code): it fills this line and goes on below.
      for (const char c : word) {
        if (lines.back().size() >= w) lines.emplace_back();
        lines.back() += c;
      }
    }
  }
  return lines;
}
