// A small reader of well-formed XML for the tests of the SVG picture: it checks that tags are
// balanced and properly nested, that there is one root element, that every attribute is
// name="value" (or 'value') with no '<' in the value, and that every '&' starts an entity; and
// returns the elements with their attributes in document order.
#pragma once

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qiro::plot::testing {

// Character data is not kept. The map sorts attributes by name, so the order in which they were
// written is lost.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
};

// A single forward scan with a stack of open names. For <a><b/></a> it pushes a, records b without
// pushing it, pops a at the end tag and returns a, b. The position and the results stay in the
// object, so use one reader for one read.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : text_(text) {}

  // The elements of the text; throws std::runtime_error saying where it is not well-formed.
  std::vector<XmlElement> read() {
    // Accepted only at the very start; anywhere else "<?" reaches read_start_tag and fails, as '?'
    // cannot start a name.
    if (text_.starts_with("<?xml")) skip_past("?>");
    while (pos_ < text_.size()) {
      // find gives npos, the largest size_t, when no tag is left; min turns that into the end, so
      // trailing text is still checked.
      const std::size_t tag = std::min(text_.find('<', pos_), text_.size());
      read_text(text_.substr(pos_, tag - pos_));
      pos_ = tag;
      if (pos_ == text_.size()) break;
      if (text_.substr(pos_).starts_with("<!--")) {
        skip_past("-->");
      } else if (text_.substr(pos_).starts_with("</")) {
        read_end_tag();
      } else {
        read_start_tag();
      }
    }
    // Both checks must wait for the end of the text. Empty input passes the loop and fails on the
    // missing root, so a returned list has at least one element.
    if (!open_.empty()) fail("element <" + open_.back() + "> is not closed");
    if (!root_seen_) fail("no root element");
    return elements_;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("XML offset " + std::to_string(pos_) + ": " + what);
  }

  static bool is_name_start(char c) {
    // The cast is needed because std::isalpha is undefined for negative char values, which bytes
    // above 127 can be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
  }
  static bool is_name_char(char c) {
    return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' ||
           c == '.';
  }

  void skip_past(std::string_view end) {
    const std::size_t found = text_.find(end, pos_);
    if (found == std::string_view::npos) fail("no closing " + std::string(end));
    pos_ = found + end.size();
  }

  void skip_space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  std::string read_name() {
    if (pos_ >= text_.size() || !is_name_start(text_[pos_])) fail("a name is expected");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // Character data or an attribute value: every '&' starts an entity.
  void check_entities(std::string_view data) const {
    for (std::size_t i = data.find('&'); i != std::string_view::npos; i = data.find('&', i + 1)) {
      const std::size_t end = data.find(';', i);
      if (end == std::string_view::npos) fail("'&' without ';'");
      const std::string_view entity = data.substr(i + 1, end - i - 1);
      // "&#38;" passes as numeric, while "&#;" has nothing after the '#' and fails as unknown.
      const bool numeric = entity.size() > 1 && entity[0] == '#';
      if (!numeric && entity != "amp" && entity != "lt" && entity != "gt" && entity != "quot" &&
          entity != "apos") {
        fail("unknown entity &" + std::string(entity) + ";");
      }
    }
  }

  void read_text(std::string_view data) const {
    // An empty stack means before or after the root, where only white space may stand.
    if (open_.empty() && data.find_first_not_of(" \t\r\n") != std::string_view::npos) {
      fail("text outside the root element");
    }
    check_entities(data);
  }

  void read_end_tag() {
    pos_ += 2;
    const std::string name = read_name();
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '>') fail("'>' expected after </" + name);
    ++pos_;
    // Comparing with the innermost open name is what enforces nesting: <a><b></a> fails because b
    // is on top.
    if (open_.empty() || open_.back() != name) {
      fail("</" + name + "> does not close the open element");
    }
    open_.pop_back();
  }

  void read_start_tag() {
    ++pos_;
    XmlElement element{read_name(), {}};
    if (open_.empty() && root_seen_) fail("a second root element");
    root_seen_ = true;
    for (;;) {
      // Remembering the place before the blanks shows whether there were any, so a="1"b="2" is
      // refused. The two tag ends are tested first because they need no blank.
      const std::size_t before = pos_;
      skip_space();
      if (text_.substr(pos_).starts_with("/>")) {
        pos_ += 2;
        break;
      }
      if (pos_ < text_.size() && text_[pos_] == '>') {
        ++pos_;
        open_.push_back(element.name);
        break;
      }
      if (pos_ == before) fail("blank expected before an attribute");
      read_attribute(element);
    }
    // Added once its attributes are read but before its children are scanned, so parents precede
    // their children.
    elements_.push_back(std::move(element));
  }

  void read_attribute(XmlElement& element) {
    const std::string name = read_name();
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '=') fail("'=' expected after " + name);
    ++pos_;
    skip_space();
    if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
      fail("attribute " + name + " is not quoted");
    }
    // The closing quote must be of the same kind, so the other kind may stand inside the value.
    const char quote = text_[pos_++];
    const std::size_t end = text_.find(quote, pos_);
    if (end == std::string_view::npos) fail("attribute " + name + " is not closed");
    const std::string_view value = text_.substr(pos_, end - pos_);
    if (value.find('<') != std::string_view::npos) fail("'<' in attribute " + name);
    check_entities(value);
    // emplace leaves an existing entry alone and returns false, which reveals a repeated name.
    if (!element.attributes.emplace(name, std::string(value)).second) {
      fail("attribute " + name + " given twice");
    }
    pos_ = end + 1;
  }

  // Only a view: the caller's text must outlive the reader.
  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::string> open_;
  std::vector<XmlElement> elements_;
  // Needed beside the stack, which is empty both before the root opens and after it closes.
  bool root_seen_ = false;
};

}  // namespace qiro::plot::testing
