#pragma once
// Small value types of the skinned framework's properties: a point, a size,
// a rectangle made of both, and a signed 16-bit RGBA colour.

#include <algorithm>

#include "platform/win32/base/Types.h"

template <class T>
struct COVPoint {
  T x{}, y{};
  COVPoint() = default;
  COVPoint(T x_, T y_) : x(x_), y(y_) {}
  bool operator==(const COVPoint&) const = default;
};

template <class T>
struct COVSize {
  T cx{}, cy{};
  COVSize() = default;
  COVSize(T cx_, T cy_) : cx(cx_), cy(cy_) {}
  bool operator==(const COVSize&) const = default;
};

template <class T, class P = COVPoint<T>, class S = COVSize<T>>
struct COVRect {
  T left{}, top{}, right{}, bottom{};
  COVRect() = default;
  COVRect(T l, T t, T r, T b) : left(l), top(t), right(r), bottom(b) {}
  P TopLeft() const { return P(left, top); }
  S Size() const { return S(right - left, bottom - top); }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool operator==(const COVRect&) const = default;
};

using COVRectInt = COVRect<int, COVPoint<int>, COVSize<int>>;

// Components are kept in -255..255 (the animation framework goes through
// negative intermediate values); the COLORREF form takes the low bytes.
template <class T>
struct RGBAColor {
  T red{}, green{}, blue{}, alpha{};
  RGBAColor() = default;
  RGBAColor(int r, int g, int b, int a) { Set(r, g, b, a); }
  static RGBAColor FromColorRef(COLORREF c) {
    return RGBAColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
  }
  void Set(int r, int g, int b, int a) {
    red = Clamp(r);
    green = Clamp(g);
    blue = Clamp(b);
    alpha = Clamp(a);
  }
  COLORREF ToColorRef() const {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
  }
  bool operator==(const RGBAColor&) const = default;

 private:
  static T Clamp(int v) { return static_cast<T>(std::clamp(v, -255, 255)); }
};
