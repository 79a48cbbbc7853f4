// Native stand-in for the few Direct2D names the SVG icon subset's Windows-free half mentions (the
// point and matrix types, and the interfaces it only points to). Only tests/native includes it;
// the layouts follow the documented ones, and nothing here draws.
#pragma once

struct D2D_POINT_2F {
  float x;
  float y;
};
using D2D1_POINT_2F = D2D_POINT_2F;

struct D2D_MATRIX_3X2_F {
  float _11, _12;
  float _21, _22;
  float _31, _32;
};

// Only pointed to, never called, in the native build.
struct ID2D1Factory;
struct ID2D1PathGeometry;

namespace D2D1 {

class Matrix3x2F : public D2D_MATRIX_3X2_F {
 public:
  Matrix3x2F(float m11, float m12, float m21, float m22, float dx, float dy)
      : D2D_MATRIX_3X2_F{m11, m12, m21, m22, dx, dy} {}
  static Matrix3x2F Identity() { return Matrix3x2F(1, 0, 0, 1, 0, 0); }
};

}  // namespace D2D1
