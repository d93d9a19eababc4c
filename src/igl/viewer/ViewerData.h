#pragma once
#include <Eigen/Core>
#include <cstdint>

namespace igl {
namespace viewer {

/// What one view draws: a mesh with per-vertex colours, overlay lines and
/// overlay points. Every mutator sets the dirty bits of the buffers it touches;
/// OpenGL_state uploads only dirty buffers, at draw time.
class ViewerData {
 public:
  enum DirtyFlags : std::uint32_t {
    DIRTY_NONE = 0x0000,
    DIRTY_POSITION = 0x0001,
    DIRTY_FACE = 0x0002,
    DIRTY_NORMAL = 0x0004,
    DIRTY_AMBIENT = 0x0008,
    DIRTY_DIFFUSE = 0x0010,
    DIRTY_SPECULAR = 0x0020,
    DIRTY_OVERLAY_LINES = 0x0100,
    DIRTY_OVERLAY_POINTS = 0x0200,
    DIRTY_MESH = DIRTY_POSITION | DIRTY_FACE | DIRTY_NORMAL | DIRTY_AMBIENT | DIRTY_DIFFUSE |
                 DIRTY_SPECULAR,
    DIRTY_ALL = 0x03FF,
  };

  /// Empty mesh, empty overlays (`lines` 0 by 9, `points` 0 by 6), all bits dirty.
  ViewerData();

  /// Empties mesh, colours and overlays (`lines` becomes 0 by 9, `points` 0 by
  /// 6, so that they can be grown with conservativeResize); all bits dirty.
  void clear();
  /// Sets the mesh (V #V by 3, F #F by 3 with indices into V). When V and F
  /// have the row counts of the current mesh they are replaced in place
  /// (colours and overlays kept, normals recomputed; position, face and normal
  /// bits dirty); otherwise the data is cleared first, the colours become the
  /// default uniform ones and the normals are computed. Wrong column counts or
  /// a face index outside V: one line on standard error, nothing changes.
  void set_mesh(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F);
  /// Replaces the vertex positions (#V by 3, same row count as the mesh) and
  /// recomputes the normals; any other size: one line on standard error,
  /// nothing changes.
  void set_vertices(const Eigen::MatrixXd& V);
  /// C: 1 by 3 (one colour for all), #V by 3 (per vertex) or #F by 3 (per face);
  /// per vertex is taken when #V equals #F. The colour becomes the diffuse
  /// colour, with a dimmed ambient and a grey specular one. Any other row count:
  /// one line on standard error, colours unchanged.
  void set_colors(const Eigen::MatrixXd& C);
  /// Per-vertex ambient, diffuse and specular colours, each the same for all vertices.
  void uniform_colors(const Eigen::Vector3d& ambient, const Eigen::Vector3d& diffuse,
                      const Eigen::Vector3d& specular);
  /// F_normals (unit, a zero row for a zero-area face) and V_normals (the
  /// normalised sum of the unit normals of the faces around a vertex; a zero
  /// row for a vertex in no face of non-zero area).
  void compute_normals();

  /// Appends points P (#P by 3) with colours C (#P by 3, or 1 by 3 for all).
  /// Sizes that do not fit: one line on standard error, nothing appended.
  void add_points(const Eigen::MatrixXd& P, const Eigen::MatrixXd& C);
  /// Replaces all points.
  void set_points(const Eigen::MatrixXd& P, const Eigen::MatrixXd& C);
  void clear_points();
  /// Appends segments P1(i) to P2(i) with colours C (#P1 by 3, or 1 by 3 for all).
  /// Sizes that do not fit: one line on standard error, nothing appended.
  void add_edges(const Eigen::MatrixXd& P1, const Eigen::MatrixXd& P2, const Eigen::MatrixXd& C);
  void clear_edges();

  Eigen::MatrixXd V;  ///< #V by 3
  Eigen::MatrixXi F;  ///< #F by 3
  Eigen::MatrixXd F_normals;  ///< #F by 3
  Eigen::MatrixXd V_normals;  ///< #V by 3
  Eigen::MatrixXd V_material_ambient;   ///< #V by 3
  Eigen::MatrixXd V_material_diffuse;   ///< #V by 3
  Eigen::MatrixXd V_material_specular;  ///< #V by 3
  /// True after set_colors with one colour per face: the mesh is then drawn
  /// flat, each face in the colours of its row of the F_material_* matrices.
  bool face_based;
  Eigen::MatrixXd F_material_ambient;   ///< #F by 3 (only when face_based)
  Eigen::MatrixXd F_material_diffuse;   ///< #F by 3 (only when face_based)
  Eigen::MatrixXd F_material_specular;  ///< #F by 3 (only when face_based)
  /// One row per segment: x1 y1 z1 x2 y2 z2 r g b
  Eigen::MatrixXd lines;
  /// One row per point: x y z r g b
  Eigen::MatrixXd points;

  std::uint32_t dirty;
};

}  // namespace viewer
}  // namespace igl
