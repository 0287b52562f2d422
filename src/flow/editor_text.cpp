// The editor's lines of text: word wrapping for the notices and the stage code.
#include "flow/editor_text.h"

#include <algorithm>

// Goes through the text word by word, adding to the last entry of lines. The vector starts with
// one line, so empty text gives one blank line. With width 5, "AB CD EF" gives "AB CD" and "EF".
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
        // Spaces that would open a later line are dropped; those that open the first line stay.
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
      // Trims the spaces added after the previous word, since the break takes their place. On a
      // line of spaces alone, npos + 1 wraps to 0 and the whole line is emptied.
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(word);
    } else {
      // Longer than a line (a stage code): it fills this line and goes on below.
      for (const char c : word) {
        // Tested before each character, so a word that ends exactly at the width leaves no blank
        // line behind it.
        if (lines.back().size() >= w) lines.emplace_back();
        lines.back() += c;
      }
    }
  }
  return lines;
}

std::vector<std::string> editor_text_lines(const std::string& file_name, const std::string& suffix,
                                           const std::string& notice, const std::string& code, int width,
                                           int max_lines) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t most = static_cast<std::size_t>(max_lines > 0 ? max_lines : 0);
  std::string status = file_name + suffix;
  if (status.size() > w) {
    // The 2 is for the dots: with width 20 and a suffix of 10, the last 8 characters of the name
    // stay.
    const std::size_t keep = w > suffix.size() + 2 ? w - suffix.size() - 2 : 0;
    status = ".." + file_name.substr(file_name.size() - std::min(keep, file_name.size())) + suffix;
    // Where the dots and suffix alone pass the width, keep is 0 and the suffix loses its end here.
    status.resize(std::min(status.size(), w));
  }
  std::vector<std::string> code_lines;
  if (!code.empty()) {
    code_lines = editor_wrap("CODE " + code, width);
    // The 1 added is the status line's place.
    if (code_lines.size() + 1 > most) code_lines = editor_wrap(code, width);
  }
  std::vector<std::string> lines;
  if (code_lines.size() < most) lines.push_back(status);
  if (!notice.empty()) {
    for (const std::string& line : editor_wrap(notice, width)) {
      // Counts the code's lines as already taken, so the notice stops before it uses their room.
      if (lines.size() + code_lines.size() >= most) break;
      lines.push_back(line);
    }
  }
  for (const std::string& line : code_lines) {
    if (lines.size() >= most) break;
    lines.push_back(line);
  }
  return lines;
}
