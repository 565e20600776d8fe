#pragma once
// kernel32's MulDiv: a * b / c with a 64-bit product, rounded to the
// nearest integer with halves away from zero (MulDiv(1, 1, 2) == 1,
// MulDiv(-1, 1, 2) == -1). -1 when c is 0 or the result does not fit in an
// int — the same value a real result of -1 has, as on Windows.

#include "platform/win32/base/Types.h"

int MulDiv(int number, int numerator, int denominator);
