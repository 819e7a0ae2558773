/*
 * Checks CMatrix4 against reference results worked out in doubles. Small builders make matrices
 * with known state bits, the operation under test runs, and its elements, bits and uniform factor
 * are compared with the expected ones. The reference product and inverse ignore the state bits, so
 * arithmetic skipped by mistake shows up as a wrong element. Reading elements through get() sets
 * validity bits, so the order of bit checks and element checks matters. The case tables hold
 * factories, so every case starts from newly built matrices.
 */
#include "misc/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace QXMISC;

namespace {

// A plain 4x4 of doubles, column-major like CMatrix4, for reference results.
struct CRef {
  double m[16];
};

// get() fills the source's lazy parts and marks them valid, so a matrix passed here enters the
// operation under test with those bits set.
CRef refOf(const CMatrix4& x) {
  CRef r;
  const float* f = x.get();
  for (int i = 0; i < 16; ++i) r.m[i] = f[i];
  return r;
}

CRef refProduct(const CRef& a, const CRef& b) {
  CRef r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}

// Gauss-Jordan with partial pivoting; false when singular.
bool refInverse(const CRef& in, CRef& out) {
  // Each row holds the input on the left and the identity on the right. Row operations that reduce
  // the left half to the identity turn the right half into the inverse.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = in.m[c * 4 + r];
      a[r][c + 4] = (r == c) ? 1 : 0;
    }
  for (int col = 0; col < 4; ++col) {
    int piv = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    // A tolerance, unlike the exact zero test in CMatrix4, so nearly singular input is refused as
    // well.
    if (std::fabs(a[piv][col]) < 1e-12) return false;
    for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[piv][c]);
    const double d = a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[c * 4 + r] = a[r][c + 4];
  return true;
}

void expectNear(const CMatrix4& got, const CRef& want, const std::string& what) {
  const float* g = got.get();
  // The tolerance grows with the wanted value: a wanted 0 allows 1e-4, a wanted 99 allows 0.01.
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(g[i], want.m[i], 1e-4 * (1 + std::fabs(want.m[i]))) << what << " element " << i;
}

void expectIdentity(const CMatrix4& m, const std::string& what) {
  CRef id = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  expectNear(m, id, what);
}

// Building blocks.
CMatrix4 trans(float x, float y, float z) {
  CMatrix4 m;
  m.setPos(CVector3f(x, y, z));
  return m;
}
// Rotation of `deg` degrees about Z.
CMatrix4 rotZ(float deg, bool hint) {
  const float a = deg * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  CMatrix4 m;
  // With the hint the result carries MAT_ROT alone and is inverted by transposing. Without it
  // MAT_SCALEANY is added and the same values go through the cofactors.
  m.setRot(CVector3f(c, s, 0), CVector3f(-s, c, 0), CVector3f(0, 0, 1), hint);
  return m;
}
// A rotation about an oblique axis (30 degrees about Z, then 40 about X).
CMatrix4 rotOblique() {
  const float a = 0.5235988f, b = 0.6981317f;
  CMatrix4 z, x;
  z.setRot(CVector3f(std::cos(a), std::sin(a), 0), CVector3f(-std::sin(a), std::cos(a), 0), CVector3f(0, 0, 1), true);
  x.setRot(CVector3f(1, 0, 0), CVector3f(0, std::cos(b), std::sin(b)), CVector3f(0, -std::sin(b), std::cos(b)), true);
  // The product has no equal pair of elements across the diagonal, so a forgotten or doubled
  // transpose in an inverse changes the result.
  return x * z;
}
CMatrix4 uni(float s) {
  CMatrix4 m;
  m.scale(s);
  return m;
}
CMatrix4 anyScale(float x, float y, float z) {
  CMatrix4 m;
  m.scale(CVector3f(x, y, z));
  return m;
}
// A perspective projection like glFrustum(-1, 1, -0.75, 0.75, 1, 100).
CMatrix4 frustum() {
  const float n = 1, f = 100;
  // Element 14 is -200/99, about -2.02, so set() reports a translation besides the projection row
  // (0, 0, -1, 0).
  const float m[16] = {1, 0, 0, 0, 0, n / 0.75f, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  CMatrix4 r;
  r.set(m);
  return r;
}

enum : uint32_t {
  T = CMatrix4::MAT_TRANS,
  R = CMatrix4::MAT_ROT,
  U = CMatrix4::MAT_SCALEUNI,
  A = CMatrix4::MAT_SCALEANY,
  P = CMatrix4::MAT_PROJ,
};

TEST(Matrix4, BuildersSetExactStateBits) {
  struct {
    const char* name;
    std::function<CMatrix4()> make;
    uint32_t bits;
  } cases[] = {
      {"identity", [] { return CMatrix4(); }, 0},
      {"zero translation", [] { return trans(0, 0, 0); }, 0},
      {"translation", [] { return trans(1, 0, 0); }, T},
      {"translation back to zero", [] { CMatrix4 m = trans(1, 2, 3); m.setPos(CVector3f()); return m; }, 0},
      {"rotation, no-scale hint", [] { return rotZ(30, true); }, R},
      {"rotation, unknown scale", [] { return rotZ(30, false); }, R | A},
      {"uniform scale", [] { return uni(2); }, U},
      {"rotation then uniform scale", [] { CMatrix4 m = rotZ(30, true); m.scale(2); return m; }, R | U},
      {"arbitrary scale", [] { return anyScale(1, 2, 3); }, A},
      {"hint clears an earlier scale", [] { CMatrix4 m = uni(2); m.setRot(CVector3f(1, 0, 0), CVector3f(0, 1, 0), CVector3f(0, 0, 1), true); return m; }, R},
      {"projection row", [] { return frustum(); }, R | A | P | T},
      {"identity values through set", [] { const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; CMatrix4 m; m.set(id); return m; }, 0},
  };
  for (auto& c : cases) {
    CMatrix4 m = c.make();
    // Whether a part is marked valid in storage depends on the builder's
    // reads; the lazy-parts test covers those bits.
    EXPECT_EQ(m.getStateBits() & ~uint32_t(CMatrix4::MAT_VALID), c.bits) << c.name;
    EXPECT_EQ(m.hasScalePart(), (c.bits & (U | A)) != 0) << c.name;
  }
  EXPECT_FLOAT_EQ(uni(2).getScaleUniform(), 2.0f);
}

TEST(Matrix4, LazyPartsAreFilledOnReadAndNotCopied) {
  // A matrix that held a rotation keeps stale storage after identity(); get()
  // must still answer the identity, and mark the parts valid.
  CMatrix4 m = rotZ(45, false);
  m.setPos(CVector3f(1, 2, 3));
  m.identity();
  // Has to come before expectIdentity(), whose get() sets both validity bits; the check after it
  // expects exactly those two.
  EXPECT_EQ(m.getStateBits(), 0u);
  EXPECT_EQ(m.getPos().x, 0.0f);
  expectIdentity(m, "identity over stale rotation");
  EXPECT_EQ(m.getStateBits(), uint32_t(CMatrix4::MAT_VALIDROT | CMatrix4::MAT_VALIDPROJ));

  // Copying keeps the present bits only.
  CMatrix4 t = trans(4, 5, 6);
  // Sets both validity bits on the source, so finding just the translation bit in the copy shows
  // that they were dropped.
  t.get();
  CMatrix4 copy = t;
  EXPECT_EQ(copy.getStateBits(), uint32_t(T));
  CRef want = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}};
  expectNear(copy, want, "copied translation");

  // Axes of an identity 3x3 are the unit axes whatever the storage holds.
  CMatrix4 s = rotZ(90, true);
  s.identity();
  // The storage still holds the J axis (-1, 0, 0) of the 90 degree rotation; answering (0, 1, 0)
  // proves that the bits decide and not the storage.
  EXPECT_EQ(s.getJ().y, 1.0f);
  EXPECT_EQ(s.getJ().x, 0.0f);
  EXPECT_NEAR(rotZ(90, true).getI().y, 1.0f, 1e-6);
}

TEST(Matrix4, ProductsMatchReferenceWithTheirBits) {
  struct {
    const char* name;
    std::function<CMatrix4()> a, b;
    uint32_t bits;
    float scale;
  } cases[] = {
      {"T x T", [] { return trans(1, 2, 3); }, [] { return trans(-4, 5, 0.5f); }, T, 1},
      {"R x T", [] { return rotZ(30, true); }, [] { return trans(1, 2, 3); }, R | T, 1},
      {"T x R", [] { return trans(1, 2, 3); }, [] { return rotZ(30, true); }, R | T, 1},
      {"identity x R", [] { return CMatrix4(); }, [] { return rotZ(60, false); }, R | A, 1},
      {"U2 x U3", [] { return uni(2); }, [] { return uni(3); }, U, 6},
      {"RU x oblique", [] { CMatrix4 m = rotZ(20, true); m.scale(2); return m; }, [] { return rotOblique(); }, R | U, 2},
      {"RU x arbitrary scale", [] { CMatrix4 m = rotZ(20, true); m.scale(2); return m; }, [] { return anyScale(1, 2, 3); }, R | U | A, 1},
      {"T x P adds a rotation of unknown scale", [] { return trans(1, 2, 3); }, [] { return frustum(); }, T | R | A | P, 1},
      {"P x T", [] { return frustum(); }, [] { return trans(1, 2, 3); }, T | R | A | P, 1},
      {"P x oblique RT", [] { return frustum(); }, [] { CMatrix4 m = rotOblique(); m.setPos(CVector3f(3, -2, -10)); return m; }, T | R | A | P, 1},
      {"filled identity x T drops validity bits", [] { CMatrix4 m; m.get(); return m; }, [] { return trans(0, 0, 7); }, T, 1},
  };
  for (auto& c : cases) {
    CMatrix4 a = c.a(), b = c.b();
    CRef want = refProduct(refOf(a), refOf(b));
    CMatrix4 got = a * b;
    // Compared without masking: refOf() has marked the operands' parts valid, and operator* must
    // not pass those bits on. It runs before expectNear(), which would set them on the result.
    EXPECT_EQ(got.getStateBits(), c.bits) << c.name;
    EXPECT_FLOAT_EQ(got.getScaleUniform(), c.scale) << c.name;
    expectNear(got, want, c.name);
    CMatrix4 acc = a;
    acc *= b;
    expectNear(acc, want, std::string(c.name) + " (*=)");
    // setMul writes over what the target held: stale rotations, parts
    // already filled with the identity, or one of its own operands.
    const std::function<CMatrix4()> targets[] = {
        [] { return CMatrix4(); },
        [] { CMatrix4 m = rotZ(45, false); m.get(); return m; },
        [] { CMatrix4 m = rotZ(45, false); m.identity(); m.get(); return m; },
        [] { CMatrix4 m = frustum(); m.identity(); m.get(); m.setRot(CVector3f(0, 1, 0), CVector3f(-1, 0, 0), CVector3f(0, 0, 1)); return m; },
    };
    // The last target is the subtle one. Its 3x3 storage was filled with the identity and then
    // overwritten by setRot(), which leaves MAT_VALIDROT set beside the rotation bits. If setMul()
    // took that bit at face value, a product of two translations would keep the old rotation as
    // its identity part.
    for (size_t t = 0; t < sizeof(targets) / sizeof(targets[0]); ++t) {
      CMatrix4 into = targets[t]();
      into.setMul(a, b);
      const std::string name = std::string(c.name) + " (setMul into target " + std::to_string(t) + ")";
      // The validity bits are masked because they depend on the target: one that already stored
      // the identity may keep them.
      EXPECT_EQ(into.getStateBits() & ~uint32_t(CMatrix4::MAT_VALID), c.bits) << name;
      EXPECT_FLOAT_EQ(into.getScaleUniform(), c.scale) << name;
      expectNear(into, want, name);
    }
    CMatrix4 left = a, right = b;
    // The target is also an operand here, so setMul() has to go through a temporary; writing in
    // place would overwrite elements still to be read.
    left.setMul(left, b);
    right.setMul(a, right);
    expectNear(left, want, std::string(c.name) + " (setMul into a)");
    expectNear(right, want, std::string(c.name) + " (setMul into b)");
  }
}

TEST(Matrix4, InversesMatchReferenceWithTheirBits) {
  struct {
    const char* name;
    std::function<CMatrix4()> make;
    uint32_t bits;
    float scale;
  } cases[] = {
      {"translation", [] { return trans(1, -2, 3); }, T, 1},
      {"rotation (transpose)", [] { CMatrix4 m = rotOblique(); m.setPos(CVector3f(5, 6, 7)); return m; }, R | T, 1},
      {"uniform scale (transpose / s^2)", [] { CMatrix4 m = rotOblique(); m.scale(4); m.setPos(CVector3f(1, 2, 3)); return m; }, R | U | T, 0.25f},
      {"uniform scale alone", [] { return uni(0.5f); }, U, 2},
      {"arbitrary scale (cofactors)", [] { CMatrix4 m = rotOblique(); m.scale(CVector3f(1, 2, 3)); m.setPos(CVector3f(1, 2, 3)); return m; }, R | A | T, 1},
      {"rotation of unknown scale", [] { return rotZ(33, false); }, R | A, 1},
      {"projective", [] { return frustum(); }, R | A | T | P, 1},
      {"projective times model", [] { CMatrix4 m = rotOblique(); m.setPos(CVector3f(0, 0, -10)); return frustum() * m; }, R | A | T | P, 1},
      {"projective row only", [] { CMatrix4 m; const float row[4] = {0, 0, 0.5f, 2}; m.setProj(row); return m; }, R | A | P, 1},
  };
  for (auto& c : cases) {
    CMatrix4 m = c.make();
    CRef want;
    // The reference is taken first because invert() works in place. A singular input is a mistake
    // in the table, and ASSERT ends the test there since no inverse exists to compare with.
    ASSERT_TRUE(refInverse(refOf(m), want)) << c.name;
    m.invert();
    // Masked because refOf() filled the lazy parts, and inverting a plain translation leaves their
    // storage and validity bits as they were.
    EXPECT_EQ(m.getStateBits() & ~uint32_t(CMatrix4::MAT_VALID), c.bits) << c.name;
    EXPECT_FLOAT_EQ(m.getScaleUniform(), c.scale) << c.name;
    expectNear(m, want, c.name);
  }
}

TEST(Matrix4, SingularMatricesInvertToIdentity) {
  struct {
    const char* name;
    std::function<CMatrix4()> make;
  } cases[] = {
      {"flattened arbitrary scale", [] { CMatrix4 m = anyScale(1, 0, 1); m.setPos(CVector3f(1, 2, 3)); return m; }},
      {"zero uniform scale", [] { CMatrix4 m = rotZ(10, true); m.scale(0.0f); m.setPos(CVector3f(1, 2, 3)); return m; }},
      {"projective with a zero row", [] { const float z[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}; CMatrix4 m; m.set(z); return m; }},
  };
  for (auto& c : cases) {
    CMatrix4 m = c.make();
    m.invert();
    // All bits must be clear, so the translation (1, 2, 3) set in the first two cases has to
    // vanish along with the flattened 3x3 part. The determinants or the scale factor in these
    // cases are exactly 0, which is what invert() tests for.
    EXPECT_EQ(m.getStateBits(), 0u) << c.name;
    // The singular values may still sit in storage, so this also checks that get() writes the
    // identity over them.
    expectIdentity(m, c.name);
  }
}

}  // namespace
