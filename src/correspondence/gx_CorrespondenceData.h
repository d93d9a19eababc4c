#pragma once
// The correspondence solver: deforms a source triangle mesh onto a target mesh
// through marker pairs and least-squares passes, then pairs their triangles.
//
// The member functions are defined in one .cpp file per stage:
//   gx_CorrespondenceData.cpp   records, set-up, saving
//   face_frames.cpp             face frames and deformation-gradient coefficients
//   least_squares.cpp           least-squares rows and the normal-equation solve
//   deformation_passes.cpp      phase 1, the closest-point passes, apply_deformation
//   triangle_correspondence.cpp the solve sequence and the triangle correspondence

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// One triangle mesh.
struct gx_MeshData {
  Eigen::MatrixXd V;  ///< #V by 3 vertex positions
  Eigen::MatrixXi F;  ///< #F by 3 vertex indices (0-based rows of V)
};

/// Role of one source vertex.
enum gx_VertexType : std::int32_t {
  FreeVertex = 0,    ///< its position is solved for
  MarkerVertex = 1,  ///< it is fixed onto its marker's target vertex
};

/// Classification of the source vertices, on which the unknown numbering rests.
struct gx_VertexTypeTable {
  int n_free = 0;    ///< number of free vertices
  int n_marker = 0;  ///< number of marker vertices
  /// one entry per source vertex
  std::vector<gx_VertexType> type;
  /// free vertex: its number among the free vertices (its column);
  /// marker vertex: the position of its pair in the sorted marker list
  std::vector<int> index;
};

using gx_PairList = std::vector<std::pair<int, int>>;
using gx_Matrix34d = Eigen::Matrix<double, 3, 4>;
using gx_Triplets = std::vector<Eigen::Triplet<double, int>>;
/// Three vectors, one per coordinate x, y, z.
using gx_Vectors3 = std::array<Eigen::VectorXd, 3>;

class gx_NormalEquations;

class gx_CorrespondenceData {
 public:
  /// One entry of the triangle correspondence.
  struct gx_TrianglePair {
    int src_face;     ///< row of the source F
    int tgt_face;     ///< row of the target F
    double dist_sqr;  ///< squared distance between the two face centroids
  };

  gx_MeshData src_mesh;            ///< deformed in place by every solve step
  gx_MeshData tgt_mesh;            ///< unchanged after set-up
  gx_PairList corres_cons;         ///< marker pairs (source, target), ascending by source
  gx_PairList adj_faces;           ///< source faces sharing an edge, (f1 < f2), ascending by f1
  gx_VertexTypeTable vertex_types; ///< classification of the source vertices
  double w_smooth = 1.0;           ///< smoothness rows; finite, 0 or more
  double w_identity = 0.001;       ///< identity rows; finite, above 0
  double w_closest_begin = 1.0;    ///< first closest-point weight; finite, 0 or more
  double w_closest_step = 10.0;    ///< added after each pass; finite, above 0
  double w_closest_end = 100.0;    ///< exclusive bound of the closest-point weight
  std::vector<gx_TrianglePair> tri_pairs;  ///< appended to by every solve

  gx_CorrespondenceData();
  /// Reads both meshes (as OBJ) and the marker pair file, then classifies.
  /// Ends the process with status 1 when the marker pair file cannot be opened.
  gx_CorrespondenceData(const char* src_file, const char* tgt_file, const char* cons_file);
  ~gx_CorrespondenceData();

  // ---- set-up and saving -------------------------------------------------
  /// corres_cons = a copy of pairs, sorted by source vertex (stable).
  void set_corres_cons(const gx_PairList& pairs);
  /// Copies a mesh in; the source is also classified and its adjacent faces listed.
  void set_mesh(const Eigen::MatrixXd& V, const Eigen::MatrixXi& F, bool is_source);
  /// w_closest_end = w. A w that is not a number, or at or below
  /// w_closest_begin, makes phase 2 run no pass; an infinite one is refused
  /// by solve.
  void set_w_closest_end(double w);
  /// Reads a marker pair file (nullptr: "corres.cons") into corres_cons.
  bool load_corres_cons(const char* path);
  /// Writes src_mesh as OBJ and reports it on standard output.
  void save(const char* mesh_file);

  // ---- the solve ---------------------------------------------------------
  /// Phase 1, the closest-point passes and the triangle correspondence.
  /// Returns false after one line "solve failed in phase N: reason" on
  /// standard output when the input cannot be solved (see solve_phase1 and
  /// solve_phase2) or a system turns out singular; src_mesh then keeps the
  /// positions it had before that system and no triangle pairs are added. A
  /// closest-point schedule that solve_phase2 would refuse is refused before
  /// phase 1 runs, so src_mesh stays as set up. The normal equations of the
  /// solve (pattern, analysis, factor) serve both phases and are released
  /// before the triangle correspondence; the object keeps nothing of them.
  bool solve();

  // ---- face frames and coefficients ----------------------------------------
  /// frame = [v2-v1 | v3-v1 | n/sqrt(|n|)] (3x3, columns) of source face f at
  /// the current positions, n = (v2-v1) x (v3-v1); a zero-area face gets a zero
  /// third column. An f that is not a row of src_mesh.F, a face naming a vertex
  /// outside src_mesh.V, or matrices without three columns give the zero frame.
  void face_frame(int f, Eigen::Matrix3d& frame) const;
  /// sinvlist = one inverse frame (3x3) per source face (#F entries). A
  /// degenerate face (twice its area at most 1e-10 times its longest edge
  /// squared) gets the zero matrix, which marks it for the row builders.
  void compute_sinvlist(std::vector<Eigen::Matrix3d>& sinvlist) const;
  /// One 3x4 coefficient matrix Q (column p for slot p; zero for a marker
  /// slot) and one 3x3 constant matrix C (the marker positions moved to the
  /// right-hand side) per source face, #F entries each. A degenerate face gets
  /// zero matrices, and so does a face that cannot be followed: no entry in
  /// sinvlist, a corner outside vertex_types, or a marker corner whose pair is
  /// not in corres_cons or whose target vertex is not a row of tgt_mesh.V.
  void compute_transformation_coefs(const gx_MeshData& tgt_mesh, const gx_PairList& corres_cons,
                                    const gx_VertexTypeTable& vertex_types,
                                    const std::vector<Eigen::Matrix3d>& sinvlist,
                                    std::vector<gx_Matrix34d>& tranformation_coefs,
                                    std::vector<Eigen::Matrix3d>& C) const;

  // ---- least-squares rows and solve ---------------------------------------
  /// Each builder starts at row `row`, appends the entries of its rows to
  /// `trips`, writes all three right-hand sides b[k] of each of its rows and
  /// returns the row after its last one; b[k] is first grown (keeping its
  /// entries) when it is too short for them. A negative row makes no rows and
  /// is returned as it is. Smoothness: 3 rows per pair of adj_faces (empty
  /// rows for a pair with a degenerate face or a face outside the lists).
  /// Identity: 3 rows per face (a degenerate face, or one outside the lists,
  /// holds only its extra vertex, at the origin). Closest point: 1 row per
  /// pair of closest_pts; the row stays empty when the pair's source vertex is
  /// not a free vertex of vertex_types or its target vertex not a row of
  /// tgt_mesh.V. A corner outside vertex_types gets no entry.
  int add_smoothness_rows(const gx_PairList& adj_faces, const gx_VertexTypeTable& vertex_types,
                          const std::vector<gx_Matrix34d>& tranformation_coefs,
                          const std::vector<Eigen::Matrix3d>& C, gx_Triplets& trips,
                          gx_Vectors3& b, double w, int row) const;
  int add_identity_rows(const gx_VertexTypeTable& vertex_types,
                        const std::vector<gx_Matrix34d>& tranformation_coefs,
                        const std::vector<Eigen::Matrix3d>& C, gx_Triplets& trips, gx_Vectors3& b,
                        double w, int row) const;
  int add_closest_rows(const gx_MeshData& tgt_mesh, const gx_VertexTypeTable& vertex_types,
                       const gx_PairList& closest_pts, gx_Triplets& trips, gx_Vectors3& b, double w,
                       int row) const;
  /// Smoothness then identity rows; returns the number of rows made.
  int build_base_rows(const gx_MeshData& tgt_mesh, const gx_PairList& corres_cons,
                      const gx_VertexTypeTable& vertex_types, const gx_PairList& adj_faces,
                      gx_Triplets& trips, gx_Vectors3& b, double w_smooth, double w_identity) const;
  /// Base rows, then one closest-point row per pair; returns the total.
  int build_rows_with_closest(const gx_MeshData& tgt_mesh, const gx_PairList& corres_cons,
                              const gx_VertexTypeTable& vertex_types, const gx_PairList& adj_faces,
                              const gx_PairList& closest_pts, gx_Triplets& trips, gx_Vectors3& b,
                              double w_smooth, double w_identity, double w) const;
  /// Solves the normal equations AᵀA X[k] = Aᵀb[k] (A: rows by n_free + #F,
  /// from trips) for x, y, z with one factorization and prints the "solve time "
  /// line. Returns false, prints nothing and leaves X as passed in when the
  /// factorization fails or the solution is not finite (a singular system).
  /// Returns false after one line, X as passed in, when the system does not
  /// fit: an entry outside rows by (n_free + #F), a b[k] of other than `rows`
  /// entries, or a negative row count.
  bool solve_least_squares(const gx_Triplets& trips, const gx_Vectors3& b, int rows,
                           gx_Vectors3& X) const;

  // ---- deformation passes -------------------------------------------------
  // Called on its own, each phase analyses and factorizes its systems with
  // normal equations of its own, released when it returns.
  /// Phase 1: smoothness and identity rows with the markers fixed, solved
  /// once and applied to src_mesh. Checks first that the input can be read
  /// (both meshes have vertices, three columns, finite coordinates and face
  /// indices inside their V; every marker pair names a source and a target
  /// vertex; the vertex table was made from corres_cons), that w_smooth is
  /// finite and 0 or more and w_identity finite and above 0, and that every
  /// free vertex's position is determined (it lies in a face that is not
  /// degenerate, and its part of the mesh holds a marker). False after one
  /// line "solve failed in phase 1: reason" on standard output; src_mesh
  /// then unchanged. Duplicate faces and edges of more than two faces are
  /// accepted: they only add rows.
  bool solve_phase1();
  /// Phase 2: the closest-point passes, weights w_closest_begin, + step, ...
  /// while below w_closest_end. Makes the input checks of phase 1 first, and
  /// refuses a schedule that cannot run: w_closest_begin not finite or below
  /// 0, or, when a pass would run, w_closest_step not finite and above 0, an
  /// infinite w_closest_end, a step too small to change the weight, or more
  /// than 100000 passes. A w_closest_end that is not a number, or at or below
  /// w_closest_begin, runs no pass. False after one "solve failed in phase 2
  /// ..." line; src_mesh then keeps the positions of the last successful pass.
  bool solve_phase2();

  // ---- triangle correspondence ------------------------------------------
  /// Appends the triangle correspondence of src_mesh and tgt_mesh to tri_pairs.
  void compute_triangle_correspondence();

 private:
  /// compute_sinvlist, then compute_transformation_coefs: the per-face
  /// matrices of one system, from the current source positions.
  void face_coefficients(const gx_MeshData& tgt_mesh, const gx_PairList& corres_cons,
                         const gx_VertexTypeTable& vertex_types,
                         std::vector<gx_Matrix34d>& tranformation_coefs,
                         std::vector<Eigen::Matrix3d>& C) const;
  /// solve_phase1 and solve_phase2 on the normal equations of the running
  /// solve: `solve` owns them for its length and hands them to both phases,
  /// so that their pattern and symbolic analysis serve every system; a phase
  /// called on its own uses fresh ones of its own.
  bool run_phase1(gx_NormalEquations& normal_eqs);
  bool run_phase2(gx_NormalEquations& normal_eqs);
  /// Builds and solves one system on the current source positions: the
  /// smoothness and identity rows, plus one closest-point row of weight
  /// w_closest per pair of closest_pts. Checks first that every free vertex's
  /// position is determined (a vertex with a closest pair of positive weight
  /// counts as fixed). Prints the "solve time " line on success; returns false
  /// with a one-line reason otherwise (X unchanged).
  bool solve_system(gx_NormalEquations& normal_eqs, const gx_PairList& closest_pts,
                    double w_closest, gx_Vectors3& X, std::string& reason);
};

// ---- functions of the solver module that take no object -------------------

/// Appends the pairs of a marker pair file to `pairs`, then sorts the whole list
/// by source vertex. False when the file cannot be opened or is malformed
/// (then the list is unchanged and the reason is printed on standard output).
bool read_corres_cons(const char* path, gx_PairList& pairs);

/// Fills the table from pairs sorted by source vertex. A pair is skipped on its
/// own when its source vertex repeats an earlier pair's, is negative or is not
/// below n_vertices, or when its target vertex is negative or not below
/// n_target_vertices. (A solve refuses pairs outside either mesh.)
void classify_vertices(int n_vertices, const gx_PairList& pairs, gx_VertexTypeTable& table,
                       int n_target_vertices = -1 /* unknown: no upper bound */);

/// Appends the pairs of faces that share an edge, then sorts the list by first face.
void adjacent_face_pairs(const Eigen::MatrixXi& F, gx_PairList& pairs);

/// Appends one (low, high, face, corner) entry per face corner, then sorts.
void build_edge_list(const Eigen::MatrixXi& F, std::vector<std::vector<int>>& TTT);

/// Adds value to the entry of that column, or appends (column, value).
void add_row_coef(std::vector<std::pair<int, double>>& row_coefs, int column, double value);

/// Writes the solution X (X[k]: at least n_free entries) into the free rows of
/// src.V and puts every marker vertex on its target vertex. A solution with
/// fewer entries (an empty one after a failed solve), or a table that does not
/// cover src.V, changes nothing; a marker whose pair or target vertex is not
/// there stays where it is.
void apply_deformation(gx_MeshData& src, const gx_MeshData& tgt, const gx_PairList& corres_cons,
                       const gx_VertexTypeTable& vertex_types, const gx_Vectors3& X);

/// False exactly when threshold > dot(N1.row(i1), N2.row(i2)) (so a NaN dot
/// product agrees). Also false when i1 or i2 is not a row of its matrix or a
/// matrix has fewer than three columns.
bool normals_agree(const Eigen::MatrixXd& N1, const Eigen::MatrixXd& N2, int i1, int i2,
                   double threshold);

/// match_triangles of the same arguments.
void triangle_correspondence(const gx_MeshData& src, const gx_MeshData& tgt,
                             std::vector<gx_CorrespondenceData::gx_TrianglePair>& tri_pairs);
/// For each target face in order: searches the 5, 10, 20, ... source faces
/// with the nearest centroids until one of them passes normals_agree (face
/// normals, 1e-4) or all were searched, and appends every passing one of the
/// last search, nearest first. A target face that no source face passes with
/// (a zero-area face, for instance) gets no pair; meshes without faces or with
/// a face index outside their V give none.
void match_triangles(const gx_MeshData& src, const gx_MeshData& tgt,
                     std::vector<gx_CorrespondenceData::gx_TrianglePair>& tri_pairs);
/// centroid = mean of the three corners of face f; three NaNs when f is not a
/// row of mesh.F or names a vertex outside mesh.V.
void face_centroid(const gx_MeshData& mesh, int f, double centroid[3]);
