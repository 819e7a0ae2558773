// CMatrix4 arithmetic: lazy parts, products and the three kinds of inverse.
#include "misc/matrix.h"

namespace QXMISC {

namespace {
// Element at row r, column c of column-major storage.
inline int at(int r, int c) { return c * 4 + r; }
// Indices 3 and 7 are left out because they belong to the projection row, so loops over this table
// never disturb it.
const int kRotIndex[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
}  // namespace

void CMatrix4::identity() {
  // Clearing the validity bits too means the next get() rewrites the 3x3 part and the projection
  // row, so their stale storage can stay. The translation has to be written, as it is read without
  // consulting the bits.
  _StateBit = 0;
  _Scale33 = 1.0f;
  _M[12] = _M[13] = _M[14] = 0.0f;
}

void CMatrix4::copyFrom(const CMatrix4& other) {
  // The validity bits describe the other matrix's storage. Identity parts are not copied below, so
  // keeping those bits would make get() return whatever this storage held before.
  _StateBit = other._StateBit & ~uint32_t(MAT_VALID);
  _Scale33 = other._Scale33;
  if (_StateBit & MAT_3X3) {
    for (int i : kRotIndex) _M[i] = other._M[i];
  }
  if (_StateBit & MAT_PROJ) {
    _M[3] = other._M[3];
    _M[7] = other._M[7];
    _M[11] = other._M[11];
    _M[15] = other._M[15];
  }
  _M[12] = other._M[12];
  _M[13] = other._M[13];
  _M[14] = other._M[14];
}

// Runs on const matrices, so a read through get() can change both storage and bits. The early
// return matters: filling over a real 3x3 part would lose it.
void CMatrix4::fillRot() const {
  if (_StateBit & (MAT_3X3 | MAT_VALIDROT)) return;
  _M[0] = 1; _M[1] = 0; _M[2] = 0;
  _M[4] = 0; _M[5] = 1; _M[6] = 0;
  _M[8] = 0; _M[9] = 0; _M[10] = 1;
  _StateBit |= MAT_VALIDROT;
}

void CMatrix4::fillProj() const {
  if (_StateBit & (MAT_PROJ | MAT_VALIDPROJ)) return;
  _M[3] = 0; _M[7] = 0; _M[11] = 0; _M[15] = 1;
  _StateBit |= MAT_VALIDPROJ;
}

const float* CMatrix4::getFilled() const {
  fillRot();
  fillProj();
  return _M;
}

void CMatrix4::setRot(const CVector3f& i, const CVector3f& j, const CVector3f& k, bool hintNoScale) {
  _M[0] = i.x; _M[1] = i.y; _M[2] = i.z;
  _M[4] = j.x; _M[5] = j.y; _M[6] = j.z;
  _M[8] = k.x; _M[9] = k.y; _M[10] = k.z;
  _Scale33 = 1.0f;
  // Axes of unknown length or angle count as arbitrary scale, which sends invert() to the cofactor
  // route. With the hint both scale bits go, including those of an earlier scale(), because the
  // three columns have just been replaced.
  _StateBit |= MAT_ROT | MAT_SCALEANY;
  if (hintNoScale) _StateBit &= ~uint32_t(MAT_SCALEUNI | MAT_SCALEANY);
}

void CMatrix4::setPos(const CVector3f& v) {
  _M[12] = v.x;
  _M[13] = v.y;
  _M[14] = v.z;
  if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
    _StateBit &= ~uint32_t(MAT_TRANS);
  else
    _StateBit |= MAT_TRANS;
}

CVector3f CMatrix4::getI() const {
  if (_StateBit & MAT_3X3) return CVector3f(_M[0], _M[1], _M[2]);
  return CVector3f(1, 0, 0);
}

CVector3f CMatrix4::getJ() const {
  if (_StateBit & MAT_3X3) return CVector3f(_M[4], _M[5], _M[6]);
  return CVector3f(0, 1, 0);
}

CVector3f CMatrix4::getK() const {
  if (_StateBit & MAT_3X3) return CVector3f(_M[8], _M[9], _M[10]);
  return CVector3f(0, 0, 1);
}

void CMatrix4::scale(float s) {
  fillRot();
  for (int i : kRotIndex) _M[i] *= s;
  // _Scale33 accumulates: scaling by 2 and then by 3 leaves 6. Once an arbitrary scale is present
  // no single factor describes the matrix, so neither the bit nor the factor is updated.
  if (!(_StateBit & MAT_SCALEANY)) {
    _StateBit |= MAT_SCALEUNI;
    _Scale33 *= s;
  }
}

void CMatrix4::scale(const CVector3f& v) {
  fillRot();
  for (int r = 0; r < 3; ++r) {
    _M[at(r, 0)] *= v.x;
    _M[at(r, 1)] *= v.y;
    _M[at(r, 2)] *= v.z;
  }
  _StateBit |= MAT_SCALEANY;
}

void CMatrix4::setProj(const float row[4]) {
  _M[3] = row[0];
  _M[7] = row[1];
  _M[11] = row[2];
  _M[15] = row[3];
  if (row[0] == 0.0f && row[1] == 0.0f && row[2] == 0.0f && row[3] == 1.0f) {
    _StateBit &= ~uint32_t(MAT_PROJ);
    _StateBit |= MAT_VALIDPROJ;
  } else {
    _StateBit |= MAT_PROJ;
  }
}

void CMatrix4::set(const float m[16]) {
  for (int i = 0; i < 16; ++i) _M[i] = m[i];
  _Scale33 = 1.0f;
  _StateBit = 0;
  bool rotIdentity = true;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (m[at(r, c)] != (r == c ? 1.0f : 0.0f)) rotIdentity = false;
  // Nothing is known about the scale of incoming values, so a 3x3 part other than the identity
  // gets MAT_SCALEANY even when it is a pure rotation or a uniform scale.
  _StateBit |= rotIdentity ? uint32_t(MAT_VALIDROT) : uint32_t(MAT_ROT | MAT_SCALEANY);
  if (m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f) _StateBit |= MAT_TRANS;
  bool projIdentity = m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
  _StateBit |= projIdentity ? uint32_t(MAT_VALIDPROJ) : uint32_t(MAT_PROJ);
}

CMatrix4 CMatrix4::operator*(const CMatrix4& b) const {
  CMatrix4 r(NoInit);
  // The new matrix has unset storage, so no part may be claimed as already holding the identity;
  // hence the 0.
  r.mulInto(*this, b, 0);
  return r;
}

void CMatrix4::mulInto(const CMatrix4& a, const CMatrix4& b, uint32_t identityParts) {
  CMatrix4& r = *this;
  uint32_t bits = (a._StateBit | b._StateBit) & ~uint32_t(MAT_VALID);
  // With a translation on the left and a projection row on the right, the 3x3 part gains
  // translation times row. For translation (1, 2, 3) and row (0, 0, -1, 0) alone, the K axis
  // becomes (-1, -2, -2), so the result has a 3x3 part though neither operand had one.
  if ((a._StateBit & MAT_TRANS) && (b._StateBit & MAT_PROJ)) bits |= MAT_ROT | MAT_SCALEANY;
  const bool aRot = (a._StateBit & MAT_3X3) != 0;
  const bool bRot = (b._StateBit & MAT_3X3) != 0;

  if (!((a._StateBit | b._StateBit) & MAT_PROJ)) {
    // Affine: 3x3 product, then translation = A3x3 * tB + tA.
    const float* am = a._M;
    const float* bm = b._M;
    float* rm = r._M;
    if (aRot && bRot) {
      const float a00 = am[0], a10 = am[1], a20 = am[2];
      const float a01 = am[4], a11 = am[5], a21 = am[6];
      const float a02 = am[8], a12 = am[9], a22 = am[10];
      for (int c = 0; c < 3; ++c) {
        const float b0 = bm[c * 4], b1 = bm[c * 4 + 1], b2 = bm[c * 4 + 2];
        rm[c * 4] = a00 * b0 + a01 * b1 + a02 * b2;
        rm[c * 4 + 1] = a10 * b0 + a11 * b1 + a12 * b2;
        rm[c * 4 + 2] = a20 * b0 + a21 * b1 + a22 * b2;
      }
    } else if (aRot) {
      for (int i : kRotIndex) rm[i] = am[i];
    } else if (bRot) {
      for (int i : kRotIndex) rm[i] = bm[i];
    } else {
      // Neither operand holds a 3x3 part, so nothing is written and an identity already stored in
      // the target stays marked. If it was not stored, the bit stays clear and get() fills the
      // part later.
      bits |= identityParts & MAT_VALIDROT;  // 3x3 storage untouched
    }
    bits |= identityParts & MAT_VALIDPROJ;  // projection row untouched
    if (b._StateBit & MAT_TRANS) {
      const float x = bm[12], y = bm[13], z = bm[14];
      if (aRot) {
        rm[12] = am[0] * x + am[4] * y + am[8] * z + am[12];
        rm[13] = am[1] * x + am[5] * y + am[9] * z + am[13];
        rm[14] = am[2] * x + am[6] * y + am[10] * z + am[14];
      } else {
        rm[12] = x + am[12];
        rm[13] = y + am[13];
        rm[14] = z + am[14];
      }
    } else {
      rm[12] = am[12];
      rm[13] = am[13];
      rm[14] = am[14];
    }
  } else {
    const float* am = a.get();
    const float* bm = b.get();
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row)
        r._M[at(row, c)] = am[at(row, 0)] * bm[at(0, c)] + am[at(row, 1)] * bm[at(1, c)] +
                           am[at(row, 2)] * bm[at(2, c)] + am[at(row, 3)] * bm[at(3, c)];
  }
  r._StateBit = bits;
  // Uniform factors multiply, so 2 and 3 give 6, and an operand without scale contributes 1. An
  // arbitrary scale on either side resets the factor to 1.
  const bool uniformOnly = (bits & MAT_SCALEUNI) && !(bits & MAT_SCALEANY);
  r._Scale33 = uniformOnly ? a._Scale33 * b._Scale33 : 1.0f;
}

bool CMatrix4::invert3x3General() {
  float* m = _M;
  const float a00 = m[at(0, 0)], a01 = m[at(0, 1)], a02 = m[at(0, 2)];
  const float a10 = m[at(1, 0)], a11 = m[at(1, 1)], a12 = m[at(1, 2)];
  const float a20 = m[at(2, 0)], a21 = m[at(2, 1)], a22 = m[at(2, 2)];
  const float c00 = a11 * a22 - a12 * a21;
  const float c01 = a12 * a20 - a10 * a22;
  const float c02 = a10 * a21 - a11 * a20;
  // Expands along the first row, whose cofactors also form the first column of the inverse. For
  // diag(1, 2, 3), c00 and det are both 6, giving 1, 0.5 and 1/3 on the diagonal.
  const float det = a00 * c00 + a01 * c01 + a02 * c02;
  if (det == 0.0f) return false;
  const float inv = 1.0f / det;
  m[at(0, 0)] = c00 * inv;
  m[at(0, 1)] = (a02 * a21 - a01 * a22) * inv;
  m[at(0, 2)] = (a01 * a12 - a02 * a11) * inv;
  m[at(1, 0)] = c01 * inv;
  m[at(1, 1)] = (a00 * a22 - a02 * a20) * inv;
  m[at(1, 2)] = (a02 * a10 - a00 * a12) * inv;
  m[at(2, 0)] = c02 * inv;
  m[at(2, 1)] = (a01 * a20 - a00 * a21) * inv;
  m[at(2, 2)] = (a00 * a11 - a01 * a10) * inv;
  return true;
}

void CMatrix4::invertProjective() {
  const float* m = get();
  // a[r][c] named aRC.
  const float a00 = m[0], a10 = m[1], a20 = m[2], a30 = m[3];
  const float a01 = m[4], a11 = m[5], a21 = m[6], a31 = m[7];
  const float a02 = m[8], a12 = m[9], a22 = m[10], a32 = m[11];
  const float a03 = m[12], a13 = m[13], a23 = m[14], a33 = m[15];
  // 2x2 minors of the top two rows (s) and the bottom two rows (c).
  const float s0 = a00 * a11 - a10 * a01, s1 = a00 * a12 - a10 * a02, s2 = a00 * a13 - a10 * a03;
  const float s3 = a01 * a12 - a11 * a02, s4 = a01 * a13 - a11 * a03, s5 = a02 * a13 - a12 * a03;
  const float c5 = a22 * a33 - a32 * a23, c4 = a21 * a33 - a31 * a23, c3 = a21 * a32 - a31 * a22;
  const float c2 = a20 * a33 - a30 * a23, c1 = a20 * a32 - a30 * a22, c0 = a20 * a31 - a30 * a21;
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0f) {
    identity();
    return;
  }
  const float k = 1.0f / det;
  float b[16];
  b[at(0, 0)] = (a11 * c5 - a12 * c4 + a13 * c3) * k;
  b[at(0, 1)] = (-a01 * c5 + a02 * c4 - a03 * c3) * k;
  b[at(0, 2)] = (a31 * s5 - a32 * s4 + a33 * s3) * k;
  b[at(0, 3)] = (-a21 * s5 + a22 * s4 - a23 * s3) * k;
  b[at(1, 0)] = (-a10 * c5 + a12 * c2 - a13 * c1) * k;
  b[at(1, 1)] = (a00 * c5 - a02 * c2 + a03 * c1) * k;
  b[at(1, 2)] = (-a30 * s5 + a32 * s2 - a33 * s1) * k;
  b[at(1, 3)] = (a20 * s5 - a22 * s2 + a23 * s1) * k;
  b[at(2, 0)] = (a10 * c4 - a11 * c2 + a13 * c0) * k;
  b[at(2, 1)] = (-a00 * c4 + a01 * c2 - a03 * c0) * k;
  b[at(2, 2)] = (a30 * s4 - a31 * s2 + a33 * s0) * k;
  b[at(2, 3)] = (-a20 * s4 + a21 * s2 - a23 * s0) * k;
  b[at(3, 0)] = (-a10 * c3 + a11 * c1 - a12 * c0) * k;
  b[at(3, 1)] = (a00 * c3 - a01 * c1 + a02 * c0) * k;
  b[at(3, 2)] = (-a30 * s3 + a31 * s1 - a32 * s0) * k;
  b[at(3, 3)] = (a20 * s3 - a21 * s1 + a22 * s0) * k;
  for (int i = 0; i < 16; ++i) _M[i] = b[i];
  _Scale33 = 1.0f;
  // The bits are rebuilt from the result. The 3x3 part is marked arbitrary without being tested,
  // while translation and row are compared exactly: inverting a matrix that holds just the row (0,
  // 0, 0.5, 2) gives the row (0, 0, -0.25, 0.5).
  _StateBit = MAT_ROT | MAT_SCALEANY;
  if (_M[12] != 0.0f || _M[13] != 0.0f || _M[14] != 0.0f) _StateBit |= MAT_TRANS;
  if (_M[3] != 0.0f || _M[7] != 0.0f || _M[11] != 0.0f || _M[15] != 1.0f) _StateBit |= MAT_PROJ;
}

void CMatrix4::invert() {
  if (_StateBit & MAT_PROJ) {
    invertProjective();
    return;
  }
  if (_StateBit & MAT_3X3) {
    if (_StateBit & MAT_SCALEANY) {
      if (!invert3x3General()) {
        identity();
        return;
      }
    } else {
      float k = 1.0f;
      if (_StateBit & MAT_SCALEUNI) {
        if (_Scale33 == 0.0f) {
          identity();
          return;
        }
        // The columns are s times orthonormal axes, so the transpose carries s where the inverse
        // needs 1 / s. With s = 4, k is 1/16 and the new factor is 0.25.
        k = 1.0f / (_Scale33 * _Scale33);
        _Scale33 = 1.0f / _Scale33;
      }
      // Transpose, scaled by 1 / s^2 for a uniform scale s.
      float t;
      t = _M[1]; _M[1] = _M[4] * k; _M[4] = t * k;
      t = _M[2]; _M[2] = _M[8] * k; _M[8] = t * k;
      t = _M[6]; _M[6] = _M[9] * k; _M[9] = t * k;
      _M[0] *= k;
      _M[5] *= k;
      _M[10] *= k;
    }
  }
  // Must follow the 3x3 inversion: the new translation is the old one multiplied by the already
  // inverted 3x3 part and negated. The old values are saved first because the elements are
  // overwritten one by one.
  if (_StateBit & MAT_TRANS) {
    const float x = _M[12], y = _M[13], z = _M[14];
    if (_StateBit & MAT_3X3) {
      _M[12] = -(_M[0] * x + _M[4] * y + _M[8] * z);
      _M[13] = -(_M[1] * x + _M[5] * y + _M[9] * z);
      _M[14] = -(_M[2] * x + _M[6] * y + _M[10] * z);
    } else {
      _M[12] = -x;
      _M[13] = -y;
      _M[14] = -z;
    }
  }
}

}  // namespace QXMISC
