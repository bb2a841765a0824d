// The .x object reader: frames, meshes and their normals, texture coordinates, FVF data and
// material lists; templates, animations, skinning and any other object are read past.
#include "platform/d3dx9/x_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "platform/d3dx9/x_tokens.h"

namespace zelo {
namespace {

// Deeper than any skeleton's frames; a file nesting further is refused, not a stack overflow.
constexpr int deepest_frame = 256;

// Any of these bits means the FVF declares a position; read_fvf_data uses that to decide whether a
// vertex's data may repeat the position ahead of its other fields.
constexpr DWORD fvf_position_mask = 0x400E;
constexpr DWORD fvf_normal = 0x010;
constexpr DWORD fvf_point_size = 0x020;
constexpr DWORD fvf_diffuse = 0x040;
constexpr DWORD fvf_specular = 0x080;

D3DXMATRIX identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// DWORDs an FVF's fields after the position take per vertex, and where texture set 0 starts
// among them (or -1 without textures).
struct FvfLayout {
  // Counts only the fields after the position, so a position is never part of this stride.
  std::size_t dwords = 0;
  // Offset of the normal among those DWORDs: 0 when the FVF has one, -1 otherwise.
  std::ptrdiff_t normal_at = -1;
  std::ptrdiff_t uv_at = -1;
  // Floats in texture set 0, from its two format bits; 0 when there is no set.
  std::size_t uv_size = 0;
};

// Fields are laid out in this order: normal, point size, diffuse, specular, then each texture set.
// For example, a normal plus one set of two floats gives normal_at 0, uv_at 3, uv_size 2 and
// dwords 5.
FvfLayout fvf_layout(DWORD fvf) {
  FvfLayout layout;
  if (fvf & fvf_normal) {
    layout.normal_at = 0;
    layout.dwords += 3;
  }
  for (const DWORD field : {fvf_point_size, fvf_diffuse, fvf_specular}) {
    if (fvf & field) layout.dwords += 1;
  }
  // The count of texture sets sits in bits 8 to 11; set k's size is in the two bits starting at
  // bit 16 + 2k.
  const DWORD sets = (fvf >> 8) & 0xF;
  for (DWORD set = 0; set < sets; ++set) {
    // Two bits per set: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr std::size_t sizes[] = {2, 3, 4, 1};
    const std::size_t size = sizes[(fvf >> (16 + set * 2)) & 3];
    if (set == 0) {
      layout.uv_at = static_cast<std::ptrdiff_t>(layout.dwords);
      layout.uv_size = size;
    }
    layout.dwords += size;
  }
  return layout;
}

// Walks the token stream once, front to back. named_materials_ is shared by every mesh, so a
// reference resolves only to a named Material read earlier in the file.
class Reader {
 public:
  explicit Reader(const XFileBody& body) : tokens_(body) {}

  // At the top level, a Frame starts from the identity matrix and a Mesh is kept untransformed. A
  // lone Material is read only so later references can find it. Any token that is neither a
  // template nor a name throws.
  std::vector<XFileMesh> read_file() {
    std::vector<XFileMesh> meshes;
    for (XToken token = tokens_.next(); token.kind != XTokenKind::end; token = tokens_.next()) {
      if (token.kind == XTokenKind::separator) continue;
      if (token.kind == XTokenKind::template_keyword) {
        skip_object();
      } else if (token.kind != XTokenKind::name) {
        throw XFileError(token.offset, "expected a data object or a template");
      } else if (token.text == "Frame") {
        append(meshes, read_frame(0, identity()));
      } else if (token.text == "Mesh") {
        meshes.push_back(read_mesh());
      } else if (token.text == "Material") {
        read_material();
      } else {
        skip_object();
      }
    }
    return meshes;
  }

  const XTokenizer& tokens() const { return tokens_; }

 private:
  static void append(std::vector<XFileMesh>& to, std::vector<XFileMesh> from) {
    for (XFileMesh& mesh : from) to.push_back(std::move(mesh));
  }

  // ---- the grammar's small pieces

  // The next token that is not a separator: the text format's ',' and ';' carry no data.
  XToken next_item() {
    XToken token = tokens_.next();
    while (token.kind == XTokenKind::separator) token = tokens_.next();
    return token;
  }

  XToken next_value() {
    const XToken token = next_item();
    if (token.kind != XTokenKind::integer && token.kind != XTokenKind::real)
      throw XFileError(token.offset, "expected a number");
    return token;
  }

  // Rejects a real even when it is whole, and any integer outside the DWORD range.
  DWORD read_dword() {
    const XToken token = next_value();
    if (token.kind != XTokenKind::integer || token.number < 0 || token.number > 0xFFFFFFFFu)
      throw XFileError(token.offset, "expected a whole number from 0 to 4294967295");
    return static_cast<DWORD>(token.number);
  }

  DWORD read_index(DWORD below, const char* what) {
    // Peeked before reading, so the error points at the index token itself.
    const XToken at = tokens_.peek();
    const DWORD index = read_dword();
    if (index >= below) throw XFileError(at.offset, std::string(what) + " past the end");
    return index;
  }

  // Accepts integers as well as reals, narrowed to float.
  float read_float() { return static_cast<float>(next_value().number); }

  D3DXVECTOR3 read_vector() {
    // Read as separate steps so the components are taken in file order: x, then y, then z.
    const float x = read_float(), y = read_float();
    return {x, y, read_float()};
  }

  D3DCOLORVALUE read_color(bool with_alpha) {
    D3DCOLORVALUE c{};
    c.r = read_float();
    c.g = read_float();
    c.b = read_float();
    // A colour without alpha gets an alpha of 1.
    c.a = with_alpha ? read_float() : 1.0f;
    return c;
  }

  std::string read_string() {
    const XToken token = next_item();
    if (token.kind != XTokenKind::string) throw XFileError(token.offset, "expected a string");
    return std::string(token.text);
  }

  // After an object's identifier: its optional name, the brace, its optional GUID.
  std::string open_object() {
    std::string name;
    XToken token = tokens_.next();
    if (token.kind == XTokenKind::name) {
      name = token.text;
      token = tokens_.next();
    }
    // Throws unless the brace follows the identifier, or the optional name after it.
    if (token.kind != XTokenKind::open_brace) throw XFileError(token.offset, "expected '{'");
    // A GUID right after the brace is consumed and dropped.
    if (tokens_.peek().kind == XTokenKind::guid) tokens_.next();
    return name;
  }

  // The rest of an object whose identifier has been read, whatever it holds.
  void skip_object() {
    open_object();
    skip_to_close(1);
  }

  void skip_to_close(std::size_t depth) {
    // Counts the nesting, so inner objects are skipped whole. Reaching the end of the tokens first
    // throws instead of looping.
    while (depth > 0) {
      const XToken token = tokens_.next();
      if (token.kind == XTokenKind::end) throw XFileError(token.offset, "object without its '}'");
      if (token.kind == XTokenKind::open_brace) ++depth;
      if (token.kind == XTokenKind::close_brace) --depth;
    }
  }

  // `{ Name }`, `{ <GUID> }` or `{ Name <GUID> }`, the opening brace already read: the name.
  std::string read_reference() {
    std::string name;
    for (XToken token = tokens_.next(); token.kind != XTokenKind::close_brace;
         token = tokens_.next()) {
      // If several names appear, the last one wins. A reference holding only a GUID gives an empty
      // name.
      if (token.kind == XTokenKind::name) {
        name = token.text;
      } else if (token.kind != XTokenKind::guid && token.kind != XTokenKind::separator) {
        throw XFileError(token.offset, "expected a reference '{ name }'");
      }
    }
    return name;
  }

  // Calls `child(identifier)` for each child object up to the closing brace; references go to
  // `reference(name)`. A child handler reads the whole child.
  template <typename Child, typename Reference>
  void read_children(Child child, Reference reference) {
    for (XToken token = tokens_.next(); token.kind != XTokenKind::close_brace;
         token = tokens_.next()) {
      switch (token.kind) {
        case XTokenKind::end: throw XFileError(token.offset, "object without its '}'");
        case XTokenKind::name: child(token.text); break;
        // The offset passed on is that of the reference's opening brace, so a failed lookup points
        // there.
        case XTokenKind::open_brace: reference(read_reference(), token.offset); break;
        case XTokenKind::separator: break;
        default: throw XFileError(token.offset, "expected a child object or '}'");
      }
    }
  }

  void skip_children() {
    read_children([&](std::string_view) { skip_object(); },
                  [](const std::string&, std::size_t) {});
  }

  // ---- frames

  // Each mesh takes the frame's matrices read before it, one after the other, then the
  // parent's: D3DX reads the file as a stream.
  std::vector<XFileMesh> read_frame(int depth, const D3DXMATRIX& parent) {
    const XToken at = tokens_.peek();
    // Checked before anything is read, so a deep file throws at this frame's position instead of
    // recursing further.
    if (depth >= deepest_frame) throw XFileError(at.offset, "frames nested too deep");
    open_object();
    D3DXMATRIX local = identity();
    std::vector<XFileMesh> meshes;
    read_children(
        [&](std::string_view identifier) {
          if (identifier == "FrameTransformMatrix") {
            // Several FrameTransformMatrix objects compose in the order read. Only children that
            // come after a matrix see it: with matrix A, then a Mesh, then matrix B, the mesh gets
            // A·parent and a later mesh gets A·B·parent.
            local = local * read_matrix();
          } else if (identifier == "Frame") {
            append(meshes, read_frame(depth + 1, local * parent));
          } else if (identifier == "Mesh") {
            meshes.push_back(read_mesh());
            transform(meshes.back(), local * parent);
          } else {
            skip_object();
          }
        },
        [](const std::string&, std::size_t) {});
    return meshes;
  }

  D3DXMATRIX read_matrix() {
    open_object();
    D3DXMATRIX m;
    // Filled row by row: the fifth value (i = 4) goes to m[1][0].
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = read_float();
    // Anything after the sixteen floats is skipped up to the closing brace.
    skip_children();
    return m;
  }

  // Uses row vectors with the translation in row 3. Normals take only the upper 3×3 and are then
  // rescaled to unit length; a zero or non-finite length leaves the normal as computed.
  static void transform(XFileMesh& mesh, const D3DXMATRIX& m) {
    for (D3DXVECTOR3& p : mesh.positions) {
      p = {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
           p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
           p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
    }
    for (D3DXVECTOR3& n : mesh.normals) {
      n = {n.x * m(0, 0) + n.y * m(1, 0) + n.z * m(2, 0),
           n.x * m(0, 1) + n.y * m(1, 1) + n.z * m(2, 1),
           n.x * m(0, 2) + n.y * m(1, 2) + n.z * m(2, 2)};
      const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (length > 0.0f && std::isfinite(length)) n = n * (1.0f / length);
    }
  }

  // ---- meshes

  XFileMesh read_mesh() {
    XFileMesh mesh;
    mesh.name = open_object();
    const DWORD vertex_count = read_dword();
    for (DWORD v = 0; v < vertex_count; ++v) mesh.positions.push_back(read_vector());
    read_faces(vertex_count, "vertex index", mesh.face_sizes, mesh.corners);
    // Remembered so a mismatch between the normals' faces and the mesh's faces is reported where
    // the children begin.
    const XToken children = tokens_.peek();
    std::vector<DWORD> normal_sizes;
    bool material_list = false;
    read_children(
        [&](std::string_view identifier) {
          if (identifier == "MeshNormals") {
            read_normals(mesh, normal_sizes);
          } else if (identifier == "MeshTextureCoords") {
            read_texture_coords(mesh);
          } else if (identifier == "MeshMaterialList") {
            read_material_list(mesh);
            material_list = true;
          } else if (identifier == "FVFData") {
            read_fvf_data(mesh);
          } else {
            skip_object();
          }
        },
        [](const std::string&, std::size_t) {});
    // Checked only after every child is read, because MeshNormals may appear anywhere among them.
    check_normals(mesh, normal_sizes, children.offset);
    if (material_list) spread_face_materials(mesh);
    return mesh;
  }

  // Faces of three or more corners, each corner an index below `below`.
  void read_faces(DWORD below, const char* what, std::vector<DWORD>& sizes,
                  std::vector<DWORD>& corners) {
    // Corners are stored flat in `corners`, with each face's count in `sizes`; a face of fewer
    // than three corners throws.
    const DWORD face_count = read_dword();
    for (DWORD f = 0; f < face_count; ++f) {
      const XToken at = tokens_.peek();
      const DWORD size = read_dword();
      if (size < 3) throw XFileError(at.offset, "face of fewer than three corners");
      sizes.push_back(size);
      for (DWORD k = 0; k < size; ++k) corners.push_back(read_index(below, what));
    }
  }

  void read_normals(XFileMesh& mesh, std::vector<DWORD>& sizes) {
    open_object();
    // Cleared so that a second MeshNormals replaces the first instead of adding to it.
    mesh.normals.clear();
    mesh.normal_corners.clear();
    sizes.clear();
    const DWORD count = read_dword();
    for (DWORD n = 0; n < count; ++n) mesh.normals.push_back(read_vector());
    read_faces(count, "normal index", sizes, mesh.normal_corners);
    skip_children();
  }

  // Normals name their own corners: face for face, corner for corner with the mesh's.
  static void check_normals(const XFileMesh& mesh, const std::vector<DWORD>& sizes,
                            std::size_t offset) {
    // Skipped when the normals give no corners. Otherwise the face count and every face's size
    // must match exactly.
    if (mesh.normal_corners.empty() || sizes == mesh.face_sizes) return;
    throw XFileError(offset, "normals' faces do not match the mesh's faces");
  }

  void read_texture_coords(XFileMesh& mesh) {
    const std::size_t at = tokens_.peek().offset;
    open_object();
    const DWORD count = read_dword();
    mesh.uvs.clear();
    for (DWORD i = 0; i < count; ++i) {
      const float u = read_float();
      mesh.uvs.push_back({u, read_float()});
    }
    if (mesh.uvs.size() < mesh.positions.size())
      throw XFileError(at, "fewer texture coordinates than vertices");
    // Coordinates past the vertex count are dropped.
    mesh.uvs.resize(mesh.positions.size());
    skip_children();
  }

  // Per-vertex data in an FVF layout after the position: taken for normals and texture
  // coordinates the mesh does not give otherwise. A layout that does not fit is read past.
  void read_fvf_data(XFileMesh& mesh) {
    open_object();
    const DWORD fvf = read_dword();
    const DWORD count = read_dword();
    std::vector<float> data;
    // Each value is read as a DWORD and reinterpreted bit for bit as a float.
    for (DWORD i = 0; i < count; ++i) data.push_back(std::bit_cast<float>(read_dword()));
    skip_children();
    const std::size_t vertices = mesh.positions.size();
    // With 4 vertices and a layout of 5 DWORDs, 20 values give stride 5 and no skip. 32 values
    // give stride 8 = 5 + 3, which skips 3 when the FVF declares a position. Any other count, or
    // zero vertices, is ignored.
    if (vertices == 0 || data.size() % vertices != 0) return;
    const FvfLayout layout = fvf_layout(fvf);
    const std::size_t stride = data.size() / vertices;
    // Some writers keep the position in the data too.
    const std::size_t skip = stride == layout.dwords + 3 && (fvf & fvf_position_mask) ? 3 : 0;
    if (stride != layout.dwords + skip) return;
    // Only texture set 0 is taken, only when it has at least two floats, and only when no
    // coordinates exist yet; a later MeshTextureCoords still replaces these.
    if (layout.uv_at >= 0 && layout.uv_size >= 2 && mesh.uvs.empty()) {
      for (std::size_t v = 0; v < vertices; ++v) {
        const float* uv = &data[v * stride + skip + static_cast<std::size_t>(layout.uv_at)];
        mesh.uvs.push_back({uv[0], uv[1]});
      }
    }
  }

  void read_material_list(XFileMesh& mesh) {
    const std::size_t at = tokens_.peek().offset;
    open_object();
    const DWORD material_count = read_dword();
    const DWORD index_count = read_dword();
    mesh.face_materials.clear();
    for (DWORD i = 0; i < index_count; ++i)
      mesh.face_materials.push_back(read_index(material_count, "material index"));
    mesh.materials.clear();
    read_children(
        [&](std::string_view identifier) {
          if (identifier == "Material") {
            mesh.materials.push_back(read_material());
          } else {
            skip_object();
          }
        },
        [&](const std::string& name, std::size_t offset) {
          const auto found = named_materials_.find(name);
          if (found == named_materials_.end())
            throw XFileError(offset, "reference to no material named '" + name + "'");
          mesh.materials.push_back(found->second);
        });
    if (mesh.materials.size() < material_count)
      throw XFileError(at, "material list holds fewer materials than it declares");
    // Materials past the declared count are dropped; fewer than declared has already thrown.
    mesh.materials.resize(material_count);
  }

  // Faces past the list's indices take its last one.
  static void spread_face_materials(XFileMesh& mesh) {
    // Without materials, face indices are meaningless and are cleared.
    if (mesh.materials.empty()) {
      mesh.face_materials.clear();
      return;
    }
    const DWORD last = mesh.face_materials.empty() ? 0 : mesh.face_materials.back();
    // With 5 faces and indices [0, 2], the result is [0, 2, 2, 2, 2]. An empty list gives all 0s.
    // A list longer than the faces is cut to the face count.
    mesh.face_materials.resize(mesh.face_sizes.size(), last);
  }

  XFileMaterial read_material() {
    const std::string name = open_object();
    XFileMaterial made;
    D3DMATERIAL9& m = made.material;
    // Read in file order: diffuse RGBA, power, specular RGB, emissive RGB. Ambient is not in the
    // object and is set to opaque black.
    m.Diffuse = read_color(true);
    m.Power = read_float();
    m.Specular = read_color(false);
    m.Emissive = read_color(false);
    m.Ambient = {0.0f, 0.0f, 0.0f, 1.0f};
    read_children(
        [&](std::string_view identifier) {
          // Both spellings of the texture object's name are accepted.
          if (identifier == "TextureFilename" || identifier == "TextureFileName") {
            open_object();
            made.texture = read_string();
            skip_children();
          } else {
            skip_object();
          }
        },
        [](const std::string&, std::size_t) {});
    // A later material with the same name replaces the earlier one for references read after it.
    if (!name.empty()) named_materials_[name] = made;
    return made;
  }

  XTokenizer tokens_;
  // Named materials, kept for `{ name }` references in material lists.
  std::map<std::string, XFileMaterial, std::less<>> named_materials_;
};

}  // namespace

// Grey diffuse and specular with alpha 0; every other field is left as XFileMaterial sets it.
XFileMaterial default_x_material() {
  XFileMaterial made;
  made.material.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  made.material.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  return made;
}

std::size_t XFileMesh::triangle_count() const {
  // Each face of n corners counts as n − 2 triangles, so a four-corner face adds 2.
  return std::accumulate(face_sizes.begin(), face_sizes.end(), std::size_t{0},
                         [](std::size_t sum, DWORD size) { return sum + size - 2; });
}

XFileReading read_x_file(std::string_view file) {
  XFileReading reading;
  XFileBody body;
  try {
    body = decode_x_file(file);
  } catch (const XFileError& error) {
    reading.problem = error.what();
    reading.place = "byte " + std::to_string(error.offset());
    return reading;
  }
  reading.contents.compressed = body.compressed;
  reading.contents.binary = body.format == XFileFormat::binary;
  Reader reader(body);
  try {
    reading.contents.meshes = reader.read_file();
    if (reading.contents.meshes.empty()) reading.problem = "no mesh in the file";
  } catch (const XFileError& error) {
    // Meshes read before the error are dropped, so a failed reading never carries partial
    // contents.
    reading.contents.meshes.clear();
    reading.problem = error.what();
    // The tokenizer turns the error's offset into a description of the position and a line number.
    reading.place = reader.tokens().describe_offset(error.offset());
    reading.line = reader.tokens().line_of(error.offset());
  }
  return reading;
}

}  // namespace zelo
