// The meshes of a DirectX .x file as D3DXLoadMeshFromX understands them: every mesh of the file
// in file order, moved by the matrices of the frames around it, with its own materials.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/math.h"

namespace zelo {

struct XFileMaterial {
  D3DMATERIAL9 material{};
  std::string texture;  // as written in the file; empty for none
};

// D3DX's material for a mesh that names none: diffuse and specular 0.5 grey, alpha 0, power 0.
XFileMaterial default_x_material();

struct XFileMesh {
  std::string name;
  std::vector<D3DXVECTOR3> positions;
  std::vector<DWORD> face_sizes;  // corners of each face, three or more
  std::vector<DWORD> corners;     // position index of every corner, face after face
  std::vector<D3DXVECTOR3> normals;
  std::vector<DWORD> normal_corners;        // normal index of every corner; empty: no normals
  std::vector<std::array<float, 2>> uvs;    // one per position; empty: no texture coordinates
  std::vector<DWORD> face_materials;        // one per face, below materials.size()
  std::vector<XFileMaterial> materials;     // empty: D3DX's default material

  std::size_t triangle_count() const;
};

struct XFileContents {
  std::vector<XFileMesh> meshes;
  bool compressed = false;
  bool binary = false;
};

// What a read gives: the meshes, or the first problem and its place. A file without a mesh is a
// problem.
struct XFileReading {
  XFileContents contents;
  std::string problem;  // empty when the file was read
  std::string place;    // "line 12" in a text file, "byte 345" otherwise (of the inflated data)
  int line = 0;         // the line of a text file's problem; 0 for other files
};

XFileReading read_x_file(std::string_view file);

}  // namespace zelo
