// CMatrix4: the engine's 4 x 4 float matrix, column-major as glLoadMatrixf
// takes it, with state bits telling which parts it holds.
//
// Elements 0..2 are the I axis, 4..6 the J axis, 8..10 the K axis, 12..14 the
// translation and 3, 7, 11, 15 the projection row.  A part whose bits are all
// clear is the identity and its storage is not kept up to date; get() writes
// the identity into it first (and marks it valid with MAT_VALIDROT or
// MAT_VALIDPROJ).  The translation is always kept.  Products and inverses use
// the bits to skip arithmetic on identity parts.
//
// Lacks: Euler angles, quaternions, look-at helpers, normalisation of axes.
#pragma once
#include <cstdint>

#include "misc/value_types.h"

namespace QXMISC {

class CMatrix4 {
 public:
  // State bits.
  enum {
    MAT_TRANS = 0x01,      // has a translation
    MAT_ROT = 0x02,        // has a rotation
    MAT_SCALEUNI = 0x04,   // has a uniform scale (folded into the 3x3 part)
    MAT_SCALEANY = 0x08,   // has an arbitrary scale, or a rotation of unknown scale
    MAT_PROJ = 0x10,       // has a projection row other than (0, 0, 0, 1)
    MAT_VALIDROT = 0x40,   // 3x3 storage holds the identity though no 3x3 bit is set
    MAT_VALIDPROJ = 0x80,  // projection row storage holds (0, 0, 0, 1) though MAT_PROJ is clear
  };
  enum { MAT_3X3 = MAT_ROT | MAT_SCALEUNI | MAT_SCALEANY, MAT_VALID = MAT_VALIDROT | MAT_VALIDPROJ };

  CMatrix4() { identity(); }
  CMatrix4(const CMatrix4& other) { copyFrom(other); }
  CMatrix4& operator=(const CMatrix4& other) {
    if (this != &other) copyFrom(other);
    return *this;
  }

  // State bits 0, translation (0, 0, 0), uniform scale 1.
  void identity();

  // Sets the three axis columns and a uniform scale of 1.  The matrix then has
  // a rotation of unknown scale, unless `hintNoScale` says the axes are
  // orthonormal.
  void setRot(const CVector3f& i, const CVector3f& j, const CVector3f& k, bool hintNoScale = false);
  // The translation column; MAT_TRANS follows whether `v` is exactly zero.
  void setPos(const CVector3f& v);
  CVector3f getPos() const { return CVector3f(_M[12], _M[13], _M[14]); }
  // An axis column, or the unit axis when the 3x3 part is the identity.
  CVector3f getI() const;
  CVector3f getJ() const;
  CVector3f getK() const;

  // Multiplies the 3x3 part by `s` (uniform scale, kept in the state bits).
  void scale(float s);
  // Multiplies the axis columns by v.x, v.y, v.z (arbitrary scale).
  void scale(const CVector3f& v);
  // The projection row (elements 3, 7, 11, 15); MAT_PROJ unless it is (0, 0, 0, 1).
  void setProj(const float row[4]);
  // All 16 elements, column-major; the bits are derived from the values.
  void set(const float m[16]);

  // The 16 elements, column-major, after filling the lazily kept parts.
  const float* get() const {
    if ((_StateBit & (MAT_3X3 | MAT_VALIDROT)) && (_StateBit & (MAT_PROJ | MAT_VALIDPROJ))) return _M;
    return getFilled();
  }
  uint32_t getStateBits() const { return _StateBit; }
  float getScaleUniform() const { return _Scale33; }
  bool hasScalePart() const { return (_StateBit & (MAT_SCALEUNI | MAT_SCALEANY)) != 0; }
  bool hasProjectionPart() const { return (_StateBit & MAT_PROJ) != 0; }

  // The ordinary 4x4 product this x other.
  CMatrix4 operator*(const CMatrix4& other) const;
  // *this = a * b without a temporary; either may be *this.
  void setMul(const CMatrix4& a, const CMatrix4& b) {
    if (this == &a || this == &b) {
      *this = a * b;
      return;
    }
    // The lazy parts whose storage already holds the identity.
    const uint32_t rotIdentity = (_StateBit & (MAT_3X3 | MAT_VALIDROT)) == MAT_VALIDROT ? MAT_VALIDROT : 0;
    const uint32_t projIdentity = (_StateBit & (MAT_PROJ | MAT_VALIDPROJ)) == MAT_VALIDPROJ ? MAT_VALIDPROJ : 0;
    mulInto(a, b, rotIdentity | projIdentity);
  }
  CMatrix4& operator*=(const CMatrix4& other) {
    *this = *this * other;
    return *this;
  }

  // Replaces the matrix by its inverse.  A singular matrix (determinant
  // exactly 0) becomes the identity.
  void invert();
  CMatrix4 inverted() const {
    CMatrix4 r(*this);
    r.invert();
    return r;
  }

 private:
  // Storage and bits left unset, for results written in full.
  enum TNoInit { NoInit };
  explicit CMatrix4(TNoInit) {}
  void copyFrom(const CMatrix4& other);
  // The product into *this, which is neither a nor b.  `identityParts`
  // (MAT_VALIDROT, MAT_VALIDPROJ) are parts whose storage in *this holds the
  // identity: they stay valid where the product leaves that storage alone.
  void mulInto(const CMatrix4& a, const CMatrix4& b, uint32_t identityParts);
  // Write the identity into a part whose storage is not kept.
  void fillRot() const;
  const float* getFilled() const;
  void fillProj() const;
  void invertProjective();
  // Inverts the 3x3 part by cofactors; false when singular.
  bool invert3x3General();

  mutable float _M[16];
  float _Scale33;
  mutable uint32_t _StateBit;
};

}  // namespace QXMISC
