/*
 * Turns shape descriptions into vertices and triangles appended to a MeshBuilder, in whichever
 * subset is current. The grid-like shapes note the vertex count first, add rows of vertices, join
 * neighbouring rows with quads and call ComputeNormals on just that range, so earlier geometry is
 * left alone. Closed shapes repeat a seam column with equal positions and different texture
 * coordinates, and rely on ComputeNormals matching those positions exactly. Panels and loft caps
 * supply flat normals instead. AddBox is built from AddPanel, and AddBranchingFan from AddLoft.
 */
#include "content/common/MeshShapes.h"

#include "content/common/Shaping.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v)
{
    const float length = D3DXVec3Length(&v);
    return length > 1e-20f ? v / length : D3DXVECTOR3(0, 1, 0);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// v turned about the unit axis by angle (Rodrigues).
D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXVECTOR3& axis, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

// Skips the triangles of a quad that collapse where a shape closes to a point.
void AddQuadSkippingDegenerate(MeshBuilder& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The measure is the squared length of the cross product, so the 1e-16 limit below corresponds
    // to a length of 1e-8, twice the triangle's area.
    auto area = [&](uint32_t i, uint32_t j, uint32_t k) {
        D3DXVECTOR3 n = Cross(mesh.Vertex(j).position - mesh.Vertex(i).position,
                              mesh.Vertex(k).position - mesh.Vertex(i).position);
        return D3DXVec3LengthSq(&n);
    };
    // The two halves are tested separately: where one edge of the quad shrinks to a point, the
    // other half still closes the surface.
    if (area(a, b, c) > 1e-16f)
        mesh.AddTriangle(a, b, c);
    if (area(a, c, d) > 1e-16f)
        mesh.AddTriangle(a, c, d);
}

// Tangents of a polyline: central differences, one-sided at the ends.
std::vector<D3DXVECTOR3> Tangents(const std::vector<D3DXVECTOR3>& path)
{
    std::vector<D3DXVECTOR3> t(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // An end uses itself in place of the missing neighbour. For (0,0,0), (0,1,0), (1,1,0) the
        // middle tangent is (1,1,0) normalised, halfway between the two segments.
        const D3DXVECTOR3& a = path[i == 0 ? 0 : i - 1];
        const D3DXVECTOR3& b = path[i + 1 < path.size() ? i + 1 : i];
        t[i] = Normalised(b - a);
    }
    return t;
}

// A direction at right angles to the tangent, carried from the previous one with the least turning.
D3DXVECTOR3 CarryAcross(const D3DXVECTOR3& previous, const D3DXVECTOR3& tangent)
{
    // Removes the part of the old direction that lies along the tangent, which must have unit
    // length for this to leave a right angle.
    D3DXVECTOR3 n = previous - tangent * Dot(previous, tangent);
    if (D3DXVec3LengthSq(&n) < 1e-12f) {
        // The path turned onto the old direction: any perpendicular will do.
        n = Cross(tangent, std::fabs(tangent.y) < 0.9f ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(1, 0, 0));
    }
    return Normalised(n);
}

// Dividing by the summed amplitudes keeps the range alike for different octave counts; three
// octaves divide by 1.75. The frequency step of 2.03 instead of 2 keeps the octaves' lattices from
// lining up. No octaves gives 0.
double Fractal3(double x, double y, double z, int octaves)
{
    double sum = 0, amplitude = 1, norm = 0, f = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * PerlinNoise(x * f, y * f, z * f);
        norm += amplitude;
        amplitude *= 0.5;
        f *= 2.03;
    }
    return norm > 0 ? 1.6 * sum / norm : 0;
}

}  // namespace

void AddHeightField(MeshBuilder& mesh, const HeightFieldShape& shape)
{
    const int cols = std::max(shape.columns, 1), rows = std::max(shape.rows, 1);
    const uint32_t first = mesh.VertexCount();
    for (int j = 0; j <= rows; ++j) {
        float t = float(j) / float(rows);
        // The remapped value places the row between z0 and z1. It has to rise from 0 to 1 for the
        // field to fill its depth without folding back.
        if (shape.rowSpacing)
            t = shape.rowSpacing(t);
        const float z = shape.z0 + (shape.z1 - shape.z0) * t;
        for (int i = 0; i <= cols; ++i) {
            const float x = shape.x0 + (shape.x1 - shape.x0) * float(i) / float(cols);
            const float y = shape.height ? shape.height(x, z) : 0;
            // Texture coordinates come from x and z rather than from the grid, so fields laid side
            // by side with one uvScale continue the same texture.
            mesh.AddVertex(D3DXVECTOR3(x, y, z), x * shape.uvScale, z * shape.uvScale);
        }
    }
    const uint32_t stride = uint32_t(cols + 1);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const uint32_t a = first + uint32_t(j) * stride + uint32_t(i);
            // This order faces up as long as x1 is above x0 and z1 above z0; swapping one pair
            // turns the field face down.
            mesh.AddQuad(a, a + stride, a + stride + 1, a + 1);
        }
    mesh.ComputeNormals(first, mesh.VertexCount());
}

void AddPanel(MeshBuilder& mesh, const D3DXVECTOR3& corner, const D3DXVECTOR3& uEdge, const D3DXVECTOR3& vEdge,
              const D3DXVECTOR3& facing, float uRepeat, float vRepeat)
{
    // Only the direction of facing matters, not its length. Every corner gets this normal, so the
    // panel stays flat-shaded beside its neighbours.
    const D3DXVECTOR3 n = Normalised(facing);
    const uint32_t a = mesh.AddVertex(corner, n, 0, 0);
    const uint32_t b = mesh.AddVertex(corner + uEdge, n, uRepeat, 0);
    const uint32_t c = mesh.AddVertex(corner + uEdge + vEdge, n, uRepeat, vRepeat);
    const uint32_t d = mesh.AddVertex(corner + vEdge, n, 0, vRepeat);
    // The winding that shows the front on the facing side.
    if (Dot(Cross(uEdge, vEdge), facing) > 0)
        mesh.AddQuad(a, b, c, d);
    else
        mesh.AddQuad(a, d, c, b);
}

void AddBox(MeshBuilder& mesh, const D3DXMATRIX& matrix, float uvPerUnit)
{
    // The matrix places a unit cube centred on the origin: its first three rows are the box's full
    // edge vectors, which should be perpendicular because each one also serves as a face normal.
    const D3DXVECTOR3 axes[3] = {{matrix._11, matrix._12, matrix._13}, {matrix._21, matrix._22, matrix._23},
                                 {matrix._31, matrix._32, matrix._33}};
    const D3DXVECTOR3 centre(matrix._41, matrix._42, matrix._43);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2) {
            const D3DXVECTOR3& n = axes[axis];
            const D3DXVECTOR3& e1 = axes[(axis + 1) % 3];
            const D3DXVECTOR3& e2 = axes[(axis + 2) % 3];
            // Half an edge out along the face's axis, then half back along the other two. With
            // edges 2, 4 and 6 about the origin, the +x face starts at (1,-2,-3).
            const D3DXVECTOR3 corner = centre + n * (0.5f * float(side)) - e1 * 0.5f - e2 * 0.5f;
            // An edge 3 long at 0.5 per unit repeats the texture 1.5 times, so texel density is
            // the same on faces of different size.
            AddPanel(mesh, corner, e1, e2, n * float(side), D3DXVec3Length(&e1) * uvPerUnit, D3DXVec3Length(&e2) * uvPerUnit);
        }
}

void AddSurface(MeshBuilder& mesh, int columns, int rows, const std::function<SurfacePoint(float a, float b)>& point)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    const uint32_t first = mesh.VertexCount(), stride = uint32_t(columns + 1);
    // Runs parallel to the added vertices; an entry's index is the vertex index less first.
    std::vector<D3DXVECTOR3> outward;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            // Both parameters run from 0 to 1 inclusive. A surface that closes must return exactly
            // equal positions at both ends, or its seam will show a crease.
            const SurfacePoint p = point(float(i) / float(columns), float(j) / float(rows));
            mesh.AddVertex(p.position, p.u, p.v);
            outward.push_back(p.outward);
        }
    for (uint32_t j = 0; j < uint32_t(rows); ++j)
        for (uint32_t i = 0; i < uint32_t(columns); ++i) {
            const uint32_t a = first + j * stride + i, b = a + 1, c = b + stride, d = a + stride;
            // Adds the cross products of both triangles, so a quad with one collapsed half still
            // has a direction to test.
            const D3DXVECTOR3 face = Cross(mesh.Vertex(b).position - mesh.Vertex(a).position,
                                           mesh.Vertex(c).position - mesh.Vertex(a).position) +
                                     Cross(mesh.Vertex(c).position - mesh.Vertex(a).position,
                                           mesh.Vertex(d).position - mesh.Vertex(a).position);
            const D3DXVECTOR3 side = outward[a - first] + outward[b - first] + outward[c - first] + outward[d - first];
            // The outward directions just choose the winding; the normals come from the faces
            // afterwards. A tie keeps the order a, b, c, d.
            if (D3DXVec3Dot(&face, &side) >= 0)
                AddQuadSkippingDegenerate(mesh, a, b, c, d);
            else
                AddQuadSkippingDegenerate(mesh, a, d, c, b);
        }
    mesh.ComputeNormals(first, mesh.VertexCount());
}

void AddGlobe(MeshBuilder& mesh, int rings, int segments,
              const std::function<D3DXVECTOR3(const D3DXVECTOR3& direction)>& position, float uRepeat, float vRepeat)
{
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    const uint32_t first = mesh.VertexCount();
    for (int j = 0; j <= rings; ++j) {
        const float theta = kPi * float(j) / float(rings);
        for (int i = 0; i <= segments; ++i) {
            // The modulo gives the last column the same angle as the first, so the positions match
            // exactly and the seam is smoothed. The column still needs its own vertices, since its
            // u is uRepeat where the first has 0.
            const float phi = 2 * kPi * float(i % segments) / float(segments);
            const D3DXVECTOR3 direction(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            // The poles are one point, whatever the rounding of the angles.
            const D3DXVECTOR3 d = j == 0 ? D3DXVECTOR3(0, 1, 0) : j == rings ? D3DXVECTOR3(0, -1, 0) : direction;
            mesh.AddVertex(position(d), uRepeat * float(i) / float(segments), vRepeat * float(j) / float(rings));
        }
    }
    const uint32_t stride = uint32_t(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const uint32_t a = first + uint32_t(j) * stride + uint32_t(i);
            // Seen from outside this is clockwise, provided the position function does not turn
            // the sphere inside out. At the poles one half of the quad collapses and is skipped.
            AddQuadSkippingDegenerate(mesh, a, a + 1, a + 1 + stride, a + stride);
        }
    mesh.ComputeNormals(first, mesh.VertexCount());
}

float DisplacedSphere::Displacement(const D3DXVECTOR3& direction) const
{
    const D3DXVECTOR3 d = Normalised(direction);
    // Moves the sampling point to another part of the noise field for each remainder of the seed:
    // seed 0 gives 0.5, seed 3 gives 52.4. Seeds 0 and 97 give the same shape.
    const double offset = 17.3 * double(seed % 97) + 0.5;
    const double x = d.x * frequency + offset, y = d.y * frequency + 0.37 * offset, z = d.z * frequency - offset;
    const double lumps = Fractal3(x, y, z, octaves);
    if (creases <= 0)
        return amplitude * float(lumps);
    // Creases: valleys where a second field crosses zero, sharp at the bottom.
    const double crease = 0.6 - 1.6 * std::fabs(Fractal3(x * 1.3 + 9.1, y * 1.3 - 3.7, z * 1.3 + 5.3, octaves));
    // A straight blend of the two fields: creases = 0.25 takes three quarters of the lumps and one
    // quarter of the crease field.
    return amplitude * float(lumps * (1 - creases) + crease * creases);
}

D3DXVECTOR3 DisplacedSphere::operator()(const D3DXVECTOR3& direction) const
{
    const D3DXVECTOR3 d = Normalised(direction);
    // The lumps fade out toward the floor, so that the pressed underside stays a smooth dish that
    // cannot fold over itself.
    const float lumps = float(SmoothStep(floor - 0.1, floor + 0.35, d.y));
    // The lower limit keeps a deep dent from reaching the centre or passing through to the far
    // side.
    const float r = std::max(0.05f, 1 + Displacement(d) * lumps);
    D3DXVECTOR3 p(d.x * radii.x * r, d.y * radii.y * r, d.z * radii.z * r);
    if (p.y > 0 && topSquash > 0) {
        // The squash grows with the square of the height. With topSquash 0.45, a point at t = 1 is
        // lowered to 0.8 of radii.y. Capping t at 1.5 stops the factor at 1 - topSquash.
        const float t = std::min(p.y / radii.y, 1.5f);
        p.y = radii.y * t * (1 - topSquash * t * t / 2.25f);
    }
    // The floor is a fraction of the vertical radius. What lies below it is pressed to a tenth of
    // its depth instead of cut flat: with floorY at -1, a point at -2 ends at -1.1. This runs last
    // so that it acts on the displaced shape.
    const float floorY = floor * radii.y;
    if (p.y < floorY)
        p.y = floorY - (floorY - p.y) * 0.1f;
    return p;
}

void AddRibbon(MeshBuilder& mesh, const RibbonShape& shape)
{
    const size_t n = shape.spine.size();
    // A spine without a direction, or widths that do not match it one to one, adds nothing.
    if (n < 2 || shape.width.size() != n)
        return;
    const std::vector<D3DXVECTOR3> tangents = Tangents(shape.spine);
    const uint32_t first = mesh.VertexCount();
    // The caller's side direction need not be perpendicular to the spine; it is straightened here
    // and then carried from point to point.
    D3DXVECTOR3 across = CarryAcross(shape.side, tangents[0]);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            across = CarryAcross(across, tangents[i]);
        const float v = float(i) / float(n - 1);
        // The twist turns a copy, not the carried direction, so it does not build up: a twist of 1
        // radian has reached 0.5 halfway along.
        const D3DXVECTOR3 side = Rotate(across, tangents[i], shape.twist * v) * (shape.width[i] * 0.5f);
        mesh.AddVertex(shape.spine[i] - side, 0, v);
        mesh.AddVertex(shape.spine[i] + side, 1, v);
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t a = first + 2 * i;
        // The front faces along the cross product of the spine's direction and the side direction.
        AddQuadSkippingDegenerate(mesh, a, a + 2, a + 3, a + 1);
    }
    const uint32_t end = mesh.VertexCount();
    mesh.ComputeNormals(first, end);
    if (!shape.doubleSided)
        return;
    // The back: the same points facing the other way, computed apart so that the two sides never merge.
    for (uint32_t i = first; i < end; ++i) {
        // A copy rather than a reference, because AddVertex may reallocate the vertex list while v
        // is in use.
        const BuiltVertex v = mesh.Vertex(i);
        // The normals are the front's negated. Running ComputeNormals over both sides together
        // would sum opposite faces at equal positions and cancel them.
        mesh.AddVertex(v.position, -v.normal, v.u, v.v);
    }
    for (uint32_t i = 0; i + 1 < n; ++i) {
        const uint32_t a = end + 2 * i;
        AddQuadSkippingDegenerate(mesh, a, a + 1, a + 3, a + 2);
    }
}

// Counter-clockwise from (1,0), without repeating the first point: n = 4 gives (1,0), (0,1),
// (-1,0), (0,-1). AddLoft closes the ring itself.
std::vector<D3DXVECTOR2> CircleProfile(int n)
{
    std::vector<D3DXVECTOR2> points;
    for (int k = 0; k < n; ++k) {
        const float a = 2 * kPi * float(k) / float(n);
        points.emplace_back(std::cos(a), std::sin(a));
    }
    return points;
}

void AddLoft(MeshBuilder& mesh, const LoftShape& shape)
{
    const size_t n = shape.path.size(), m = shape.profile.size();
    // The per-point lists must match the path, except that an empty stretch stands for (1,1)
    // throughout. A mismatch adds nothing.
    if (n < 2 || m < 3 || shape.scale.size() != n || (!shape.stretch.empty() && shape.stretch.size() != n))
        return;
    // Profile x goes along side and y along up, stretched separately and then scaled together:
    // (1,0) with stretch (2,1) and scale 0.5 lands 1 unit along side.
    auto at = [&](size_t i, const D3DXVECTOR2& p, const D3DXVECTOR3& side, const D3DXVECTOR3& up) {
        const D3DXVECTOR2 k = shape.stretch.empty() ? D3DXVECTOR2(1, 1) : shape.stretch[i];
        return shape.path[i] + (side * (p.x * k.x) + up * (p.y * k.y)) * shape.scale[i];
    };
    const std::vector<D3DXVECTOR3> tangents = Tangents(shape.path);
    std::vector<D3DXVECTOR3> ups(n), sides(n);
    D3DXVECTOR3 up = CarryAcross(shape.up, tangents[0]);
    float length = 0;
    const uint32_t first = mesh.VertexCount();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // Carrying the direction from ring to ring keeps the tube from twisting where the path
            // bends.
            up = CarryAcross(up, tangents[i]);
            const D3DXVECTOR3 step = shape.path[i] - shape.path[i - 1];
            // Measuring v by distance travelled keeps the texture even when path points are
            // unevenly spaced. At 3 units along with vPerUnit 2, v is 6.
            length += D3DXVec3Length(&step);
        }
        ups[i] = up;
        // The order of this product decides the winding: with a counter-clockwise profile the
        // wall's fronts face outward. Reversing it would turn the tube inside out.
        sides[i] = Cross(up, tangents[i]);
        // One vertex more than the profile has points: the first position comes again with u at
        // uRepeat.
        for (size_t k = 0; k <= m; ++k) {
            const D3DXVECTOR2& p = shape.profile[k % m];
            mesh.AddVertex(at(i, p, sides[i], ups[i]), shape.uRepeat * float(k) / float(m), length * shape.vPerUnit);
        }
    }
    const uint32_t stride = uint32_t(m + 1);
    for (uint32_t i = 0; i + 1 < n; ++i)
        for (uint32_t k = 0; k < m; ++k) {
            const uint32_t a = first + i * stride + k;
            AddQuadSkippingDegenerate(mesh, a, a + 1, a + 1 + stride, a + stride);
        }
    // Done before the caps exist, so they cannot soften the rim.
    mesh.ComputeNormals(first, mesh.VertexCount());

    // Flat caps with normals of their own, so that the tube's rim stays sharp.
    auto cap = [&](size_t i, bool atEnd) {
        // The end cap faces along the path and the start cap against it, hence the opposite
        // windings below.
        const D3DXVECTOR3 normal = atEnd ? tangents[i] : -tangents[i];
        const uint32_t centre = mesh.AddVertex(shape.path[i], normal, 0.5f, 0.5f);
        for (size_t k = 0; k < m; ++k) {
            const D3DXVECTOR2& p = shape.profile[k];
            // Maps the unstretched profile around the texture's centre; points within the unit
            // circle stay inside 0 to 1. v falls as the profile rises because texture rows run
            // downward.
            mesh.AddVertex(at(i, p, sides[i], ups[i]), normal, 0.5f + 0.5f * p.x, 0.5f - 0.5f * p.y);
        }
        for (uint32_t k = 0; k < m; ++k) {
            // The modulo joins the last rim vertex to the first: with m = 4, k = 3 pairs with
            // vertex centre + 1.
            const uint32_t a = centre + 1 + k, b = centre + 1 + (k + 1) % uint32_t(m);
            if (atEnd)
                mesh.AddTriangle(centre, a, b);
            else
                mesh.AddTriangle(centre, b, a);
        }
    };
    if (shape.capStart)
        cap(0, false);
    if (shape.capEnd)
        cap(n - 1, true);
}

void AddLathe(MeshBuilder& mesh, const std::vector<D3DXVECTOR2>& profile, int segments, float uRepeat, float vRepeat)
{
    const size_t n = profile.size();
    if (n < 2)
        return;
    segments = std::max(segments, 3);
    std::vector<float> along(n, 0);
    for (size_t i = 1; i < n; ++i)
        along[i] = along[i - 1] + std::hypot(profile[i].x - profile[i - 1].x, profile[i].y - profile[i - 1].y);
    // A profile whose points coincide has no length, and 1 avoids dividing by zero.
    const float total = along.back() > 0 ? along.back() : 1;
    const uint32_t first = mesh.VertexCount();
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k <= segments; ++k) {
            // Wrapped as in AddGlobe, so that the seam's two columns coincide exactly.
            const float phi = 2 * kPi * float(k % segments) / float(segments);
            const float r = profile[i].x;
            mesh.AddVertex(D3DXVECTOR3(r * std::cos(phi), profile[i].y, r * std::sin(phi)),
                           uRepeat * float(k) / float(segments), vRepeat * along[i] / total);
        }
    const uint32_t stride = uint32_t(segments + 1);
    for (uint32_t i = 0; i + 1 < n; ++i)
        for (uint32_t k = 0; k < uint32_t(segments); ++k) {
            const uint32_t a = first + i * stride + k;
            // Fronts face away from the axis when the profile runs upward; one listed from top to
            // bottom faces inward, as the inner wall of a vessel would.
            AddQuadSkippingDegenerate(mesh, a, a + stride, a + stride + 1, a + 1);
        }
    mesh.ComputeNormals(first, mesh.VertexCount());
}

void AddBranchingFan(MeshBuilder& mesh, const FanShape& shape, std::vector<D3DXVECTOR3>* tips)
{
    const D3DXVECTOR3 up = Normalised(shape.up);
    // The normal of the fan's plane. Children turn about it, so across and up must not be
    // parallel.
    const D3DXVECTOR3 facing = Normalised(Cross(shape.across, up));
    const std::vector<D3DXVECTOR2> circle = CircleProfile(std::max(shape.sides, 3));
    uint32_t counter = 0;
    // One tube per branch, bending a little toward the light, then two children from its end.
    std::function<void(D3DXVECTOR3, D3DXVECTOR3, float, float, int)> grow = [&](D3DXVECTOR3 start, D3DXVECTOR3 direction,
                                                                               float length, float radius, int level) {
        // Branches are numbered depth first as they are grown, and the number feeds the hashes.
        // The same seed therefore repeats the same fan, while changing the order of growth changes
        // its shape.
        const uint32_t id = counter++;
        LoftShape tube;
        tube.profile = circle;
        tube.up = facing;
        tube.vPerUnit = 2;
        const int steps = 4;
        D3DXVECTOR3 p = start, d = Normalised(direction);
        for (int s = 0; s <= steps; ++s) {
            // The point is stored before it moves on, so the path starts exactly at start and has
            // five points for four steps.
            tube.path.push_back(p);
            const float t = float(s) / float(steps);
            // Tapers to 0.7 of the radius at the tip, just above the 0.68 with which the children
            // begin.
            tube.scale.push_back(radius * (1 - 0.3f * t));
            // Each step leans toward up and wobbles a little out of the plane. The last pass bends
            // d once more after the final point, and that direction is what the children inherit.
            d = Normalised(d + up * 0.08f + facing * float(0.05 * HashSigned(uint32_t(shape.seed), id, uint32_t(s))));
            p += d * (length / float(steps));
        }
        // Levels count from 0, so levels = 2 grows 1 + 2 + 4 = 7 tubes with 4 tips. Just the last
        // ones are capped, since children cover the other ends.
        const bool last = level >= shape.levels;
        tube.capEnd = last;
        AddLoft(mesh, tube);
        const D3DXVECTOR3 end = tube.path.back();
        if (last) {
            // Tips are optional and are appended in growing order, after whatever the list already
            // holds.
            if (tips)
                tips->push_back(end);
            return;
        }
        const D3DXVECTOR3 normal = facing;
        for (int side = -1; side <= 1; side += 2) {
            // The side is part of the hash key, 7 for one and 9 for the other, so the two children
            // spread by different amounts.
            const float angle = float(side) * shape.spread * float(0.7 + 0.6 * HashUnit(uint32_t(shape.seed), id, 7u + uint32_t(side + 1)));
            D3DXVECTOR3 child = Rotate(d, normal, angle);
            // Pushes the child out of the fan's plane; with depthJitter at 0 this adds nothing.
            child = Normalised(child + facing * float(shape.depthJitter * HashSigned(uint32_t(shape.seed), id, 11u + uint32_t(side + 1))));
            const float scale = float(0.62 + 0.18 * HashUnit(uint32_t(shape.seed), id, 13u + uint32_t(side + 1)));
            // Each child starts a little inside its parent's end, so that the joint shows no gap.
            grow(end - d * (radius * 0.5f), child, length * scale, radius * 0.68f, level + 1);
        }
    };
    grow(shape.base, up, shape.length, shape.radius, 0);
}
