#pragma once
// Model files (".ovm") of the 3D presentation layer: a small text format
// of textured triangles (described in the README), read into a mesh the
// layer's drawing takes. Reading never trusts the file: the counts are
// bounded, every index is checked against the vertices and every number
// must be finite, so a damaged file gives a failure and no mesh.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"

namespace ov3d {

// The bounds of a model file.
constexpr size_t kMaxModelVertices = 65536;
constexpr size_t kMaxModelTriangles = 131072;
constexpr size_t kMaxModelFileBytes = 8u << 20;

// The text of a model file into `mesh`: kOk, or kBadModel with the reason
// in *why (when given) and `mesh` left empty.
int ParseModelText(std::string_view text, C3dMesh& mesh, std::string* why = nullptr);
// The model file at `path` (a path the file layer opens): kOk; kFailed
// when it cannot be opened or read (or is larger than kMaxModelFileBytes);
// kBadModel when its text is not a model.
int ReadModelFile(const wchar_t* path, C3dMesh& mesh, std::string* why = nullptr);

}  // namespace ov3d
