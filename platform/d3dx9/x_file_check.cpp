// The .x look-over: a walk through the objects of a text .x file that checks only what Assimp
// trusts (counts, indices, material lists) and leaves the rest of the format to Assimp.
#include "platform/d3dx9/x_file_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

namespace zelo {
namespace {

bool is_separator(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',';
}

bool is_identifier(std::string_view word) {
  return !word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_');
}

// The words of a text .x body one by one: braces on their own, a quoted string whole,
// separators and comments dropped; an empty word at the end.
class Words {
 public:
  explicit Words(std::string_view text) : text_(text) {}

  std::string_view next() {
    skip_gaps();
    if (at_ >= text_.size()) return {};
    const std::size_t from = at_;
    if (text_[at_] == '{' || text_[at_] == '}') {
      ++at_;
    } else if (text_[at_] == '"') {
      const std::size_t close = text_.find('"', at_ + 1);
      at_ = close == std::string_view::npos ? text_.size() : close + 1;
    } else {
      while (at_ < text_.size() && !is_separator(text_[at_]) && text_[at_] != '{' &&
             text_[at_] != '}' && !starts_comment())
        ++at_;
    }
    return text_.substr(from, at_ - from);
  }

 private:
  bool starts_comment() const {
    return text_[at_] == '#' || text_.substr(at_, 2) == "//";
  }

  void skip_gaps() {
    while (at_ < text_.size()) {
      if (starts_comment()) {
        at_ = text_.find('\n', at_);
        if (at_ == std::string_view::npos) at_ = text_.size();
      } else if (is_separator(text_[at_])) {
        ++at_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

class Checker {
 public:
  explicit Checker(std::string_view body) : words_(body) {}

  bool check_file() {
    int objects = 0;
    return check_children(false, &objects);
  }

 private:
  // Far deeper than any frame hierarchy; a file of nested braces must not exhaust the stack.
  static constexpr int deepest = 256;

  // "Type Name {" or "Type {"; anything else before a brace is a reference or data.
  static std::string_view type_of(std::string_view before_last, std::string_view last) {
    if (is_identifier(before_last) && !last.empty()) return before_last;
    return is_identifier(last) ? last : std::string_view{};
  }

  // The objects up to the enclosing object's closing brace, or to the end of the file.
  bool check_children(bool inside, int* objects) {
    std::string_view before_last, last;
    for (;;) {
      const std::string_view word = words_.next();
      if (word.empty()) return !inside;
      if (word == "}") return inside;
      if (word == "{") {
        ++*objects;
        if (!check_object(type_of(before_last, last))) return false;
        before_last = last = {};
      } else {
        before_last = last;
        last = word;
      }
    }
  }

  bool check_object(std::string_view type) {
    if (depth_ == deepest) return false;
    ++depth_;
    const bool safe = check_object_body(type);
    --depth_;
    return safe;
  }

  bool check_object_body(std::string_view type) {
    if (type == "MeshMaterialList") return check_material_list();
    if (type == "Mesh" && !check_mesh()) return false;
    if (type == "MeshNormals" && !check_normals()) return false;
    int objects = 0;
    return check_children(true, &objects);
  }

  bool read_count(std::uint32_t* value) {
    const std::string_view word = words_.next();
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), *value);
    return !word.empty() && error == std::errc() && end == word.data() + word.size();
  }

  bool skip_numbers(std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::string_view word = words_.next();
      if (word.empty() || word == "{" || word == "}") return false;
    }
    return true;
  }

  // Vertices, then faces of at least one corner (Assimp aborts on an empty face) that name them.
  bool check_mesh() {
    std::uint32_t vertices = 0, faces = 0;
    if (!read_count(&vertices) || !skip_numbers(std::uint64_t{vertices} * 3) ||
        !read_count(&faces))
      return false;
    mesh_corners_.clear();
    for (std::uint32_t f = 0; f < faces; ++f) {
      std::uint32_t corners = 0;
      if (!read_count(&corners) || corners == 0 || !check_indices(corners, vertices)) return false;
      mesh_corners_.push_back(corners);
    }
    return true;
  }

  // Normals, then one face of normals for each face of the mesh, corner for corner: Assimp
  // reads a normal index for every corner of the mesh's face.
  bool check_normals() {
    std::uint32_t normals = 0, faces = 0;
    if (!read_count(&normals) || !skip_numbers(std::uint64_t{normals} * 3) ||
        !read_count(&faces) || faces != mesh_corners_.size())
      return false;
    for (const std::uint32_t mesh_corners : mesh_corners_) {
      std::uint32_t corners = 0;
      if (!read_count(&corners) || corners != mesh_corners || !check_indices(corners, normals))
        return false;
    }
    return true;
  }

  bool check_indices(std::uint32_t count, std::uint32_t items) {
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t index = 0;
      if (!read_count(&index) || index >= items) return false;
    }
    return true;
  }

  // Assimp crashes on a list without materials and trusts each face's material index.
  bool check_material_list() {
    std::uint32_t materials = 0, indices = 0;
    if (!read_count(&materials) || !read_count(&indices)) return false;
    int listed = 0;
    return check_indices(indices, materials) && check_children(true, &listed) && materials > 0 &&
           static_cast<std::uint32_t>(listed) == materials;
  }

  Words words_;
  int depth_ = 0;
  std::vector<std::uint32_t> mesh_corners_;  // of the mesh whose objects are being read
};

}  // namespace

bool is_safe_x_text(std::string_view file) {
  constexpr std::size_t header_size = 16;  // "xof 0303txt 0032"
  const std::string_view format = file.substr(0, 12);
  if (format != "xof 0303txt " && format != "xof 0302txt ") return false;
  return Checker(file.substr(std::min(file.size(), header_size))).check_file();
}

}  // namespace zelo
