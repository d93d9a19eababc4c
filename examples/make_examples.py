#!/usr/bin/env python3
"""Writes the example meshes and their marker pair file.

blob.obj       source: a slightly squashed ball (subdivided icosahedron,
               2562 vertices, 5120 triangles)
star.obj       target: a ball with six tilted arms (latitude-longitude grid,
               1538 vertices, 3072 triangles), tessellated differently
blob_star.cons marker pairs: for each of 26 directions (the six arm axes, the
               twelve directions between two arms, the eight between three)
               the source vertex and the target vertex that point that way

Run once from any folder: python3 examples/make_examples.py
Only the Python standard library is used; the output is deterministic.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def normalize(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / n, v[1] / n, v[2] / n)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def rotate(v, ax, ay):
    """Rotation about x by ax, then about y by ay (radians)."""
    x, y, z = v
    y, z = y * math.cos(ax) - z * math.sin(ax), y * math.sin(ax) + z * math.cos(ax)
    x, z = x * math.cos(ay) + z * math.sin(ay), -x * math.sin(ay) + z * math.cos(ay)
    return (x, y, z)


TILT_X = math.radians(25.0)
TILT_Y = math.radians(35.0)
AXES = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
ARMS = [rotate(a, TILT_X, TILT_Y) for a in AXES]


def marker_directions():
    dirs = []
    for a in AXES:
        dirs.append(a)
    for i in range(3):
        for j in range(i + 1, 3):
            for si in (1, -1):
                for sj in (1, -1):
                    d = [0.0, 0.0, 0.0]
                    d[i], d[j] = si, sj
                    dirs.append(tuple(d))
    for sx in (1, -1):
        for sy in (1, -1):
            for sz in (1, -1):
                dirs.append((sx, sy, sz))
    return [rotate(normalize(d), TILT_X, TILT_Y) for d in dirs]


def icosphere(levels):
    t = (1.0 + math.sqrt(5.0)) / 2.0
    V = [normalize(p) for p in [
        (-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0),
        (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
        (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]]
    F = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11),
         (1, 5, 9), (5, 11, 4), (11, 10, 2), (10, 7, 6), (7, 1, 8),
         (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9),
         (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(levels):
        mid = {}

        def midpoint(a, b):
            key = (min(a, b), max(a, b))
            if key not in mid:
                pa, pb = V[a], V[b]
                V.append(normalize(((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2,
                                    (pa[2] + pb[2]) / 2)))
                mid[key] = len(V) - 1
            return mid[key]

        G = []
        for a, b, c in F:
            ab, bc, ca = midpoint(a, b), midpoint(b, c), midpoint(c, a)
            G += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        F = G
    return V, F


def uv_sphere(segments, rings):
    """Unit sphere: poles on y, faces counter-clockwise seen from outside."""
    V = [(0.0, 1.0, 0.0)]
    for r in range(1, rings):
        theta = math.pi * r / rings
        for s in range(segments):
            phi = 2.0 * math.pi * s / segments
            V.append((math.sin(theta) * math.cos(phi), math.cos(theta),
                      -math.sin(theta) * math.sin(phi)))
    V.append((0.0, -1.0, 0.0))
    south = len(V) - 1

    def ring(r, s):
        return 1 + (r - 1) * segments + s % segments

    F = []
    for s in range(segments):
        F.append((0, ring(1, s), ring(1, s + 1)))
    for r in range(1, rings - 1):
        for s in range(segments):
            a, b = ring(r, s), ring(r, s + 1)
            c, d = ring(r + 1, s), ring(r + 1, s + 1)
            F += [(a, c, d), (a, d, b)]
    for s in range(segments):
        F.append((south, ring(rings - 1, s + 1), ring(rings - 1, s)))
    return V, F


def blob(V):
    return [(0.95 * x, 0.85 * y, 1.05 * z) for x, y, z in V]


def star(V):
    out = []
    for p in V:
        d = normalize(p)
        r = 0.8 + sum(0.9 * max(0.0, dot(d, a)) ** 8 for a in ARMS)
        out.append((r * d[0], r * d[1], r * d[2]))
    return out


def nearest_direction(V, d):
    return max(range(len(V)), key=lambda i: dot(normalize(V[i]), d))


def write_obj(path, V, F, comment):
    with open(path, "w") as f:
        f.write("# %s\n" % comment)
        for x, y, z in V:
            f.write("v %.6f %.6f %.6f\n" % (x, y, z))
        for a, b, c in F:
            f.write("f %d %d %d\n" % (a + 1, b + 1, c + 1))


def main():
    src_unit, src_F = icosphere(4)
    tgt_unit, tgt_F = uv_sphere(48, 33)
    src_V = blob(src_unit)
    tgt_V = star(tgt_unit)
    write_obj(os.path.join(HERE, "blob.obj"), src_V, src_F,
              "example source mesh made by make_examples.py: a squashed ball")
    write_obj(os.path.join(HERE, "star.obj"), tgt_V, tgt_F,
              "example target mesh made by make_examples.py: a ball with six arms")
    pairs = [(nearest_direction(src_unit, d), nearest_direction(tgt_unit, d))
             for d in marker_directions()]
    with open(os.path.join(HERE, "blob_star.cons"), "w") as f:
        f.write("%d\n" % len(pairs))
        for a, b in pairs:
            f.write("%d,%d\n" % (a, b))
    print("blob.obj: %d vertices, %d triangles" % (len(src_V), len(src_F)))
    print("star.obj: %d vertices, %d triangles" % (len(tgt_V), len(tgt_F)))
    print("blob_star.cons: %d pairs" % len(pairs))


if __name__ == "__main__":
    main()
