// A small JSON reader for the simulator's trace lines in tests: numbers, strings,
// arrays, objects, null. Enough to pick fields out of a line; not a general library.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Turns a line of text into a tree of values whose fields can be looked up by name or position.
// parse_json sets a JsonReader on the line, and its value() calls itself for array items and
// object fields. The whole descent shares one position and one ok flag, which goes from true to
// false and never back, so a failed parse still returns what was built up to then.
struct Json {
  enum Kind { NUL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> fields;  // in line order

  bool is_null() const { return kind == NUL; }
  long long i() const { return static_cast<long long>(number); }
  // at() throws std::out_of_range for a bad index; a negative k becomes a huge size_t and throws
  // too.
  const Json& operator[](int k) const { return items.at(static_cast<std::size_t>(k)); }
  const Json& operator[](const char* name) const {
    for (const auto& f : fields) {
      if (f.first == name) return f.second;
    }
    // One shared null for absent names, so chained lookups by name work and i() gives 0.
    static const Json missing;
    return missing;
  }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& f : fields) out.push_back(f.first);
    return out;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  // Parses one whole value; ok() tells whether it was well formed.
  Json read() {
    Json v = value();
    skip();
    // Text left after the value is an error: "1 2" stops at position 2 of 3.
    if (pos_ != s_.size()) ok_ = false;
    return v;
  }
  bool ok() const { return ok_; }

 private:
  void skip() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n')) ++pos_;
  }
  bool eat(char c) {
    skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  Json value() {
    Json v;
    skip();
    if (pos_ >= s_.size()) {
      ok_ = false;
      return v;
    }
    const char c = s_[pos_];
    if (c == '{') {
      ++pos_;
      v.kind = Json::OBJECT;
      if (eat('}')) return v;
      do {
        // string() expects the quote at the current position, so blanks must go first.
        skip();
        Json k = string();
        if (!eat(':')) ok_ = false;
        v.fields.emplace_back(k.text, value());
      } while (ok_ && eat(','));
      if (!eat('}')) ok_ = false;
    } else if (c == '[') {
      ++pos_;
      v.kind = Json::ARRAY;
      if (eat(']')) return v;
      do {
        v.items.push_back(value());
      } while (ok_ && eat(','));
      if (!eat(']')) ok_ = false;
    } else if (c == '"') {
      v = string();
    } else if (s_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
    } else {
      char* end = nullptr;
      v.kind = Json::NUMBER;
      v.number = std::strtod(s_.c_str() + pos_, &end);
      // No digits were consumed; clearing ok_ also ends the enclosing loops.
      if (end == s_.c_str() + pos_) ok_ = false;
      pos_ = static_cast<std::size_t>(end - s_.c_str());
    }
    return v;
  }
  Json string() {
    Json v;
    v.kind = Json::STRING;
    if (pos_ >= s_.size() || s_[pos_] != '"') {
      ok_ = false;
      return v;
    }
    ++pos_;
    while (pos_ < s_.size() && s_[pos_] != '"') v.text += s_[pos_++];
    if (pos_ >= s_.size()) ok_ = false;
    ++pos_;
    return v;
  }

  // Held by reference: the text must outlive the reader.
  const std::string& s_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

inline Json parse_json(const std::string& line, bool* ok = nullptr) {
  JsonReader r(line);
  Json v = r.read();
  if (ok != nullptr) *ok = r.ok();
  return v;
}
