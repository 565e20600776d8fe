/* The library the lazy stubs' tests call through their stubs. */
#include <stdarg.h>
#include <stdio.h>

/* Every integer and vector argument register, and more on the stack. */
double sample_mix(int a, long b, short c, double d, int e, float f, long g, double h, double i, double j,
                  double k, double l, double m, double n, int o, double p) {
  return a + 10.0 * b + 100.0 * c + d + e * 1000.0 + f + g * 10000.0 + h * 2 + i * 3 + j * 4 + k * 5 + l * 6 +
         m * 7 + n * 8 + o * 100000.0 + p * 9;
}

/* A variadic call: %al carries the count of vector registers. */
int sample_format(char* out, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, (size_t)size, format, args);
  va_end(args);
  return n;
}

struct sample_pair {
  long first;
  long second;
  long third;
};

/* A structure returned through the hidden pointer in %rdi. */
struct sample_pair sample_pair_of(long first, long second) {
  struct sample_pair pair = {first, second, first + second};
  return pair;
}

/* Counted atomically: the tests call it from many threads at once. */
static int counter;
int sample_count(void) { return __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST); }

/* Exported but weak: the stubs leave it to the library alone. */
__attribute__((weak)) int sample_weak(void) { return 7; }

int missing_function(void) { return 1; }
