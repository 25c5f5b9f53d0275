// The trigonometry table, generated at compile time: cos and sin of every whole degree
// times 1,000,000, rounded to the nearest integer. The series below are evaluated on
// 0..45 degrees only, where a dozen terms are exact to well under 1e-12 of the scale.
#include "toolkit/tables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Taylor series about 0; |x| <= pi/4, so the last term is below 1e-20.
constexpr double SeriesSin(double x) {
  double Term = x;
  double Sum = x;
  for (int n = 1; n <= 10; ++n) {
    Term = -Term * x * x / ((2 * n) * (2 * n + 1));
    Sum += Term;
  }
  return Sum;
}

constexpr double SeriesCos(double x) {
  double Term = 1.0;
  double Sum = 1.0;
  for (int n = 1; n <= 10; ++n) {
    Term = -Term * x * x / ((2 * n - 1) * (2 * n));
    Sum += Term;
  }
  return Sum;
}

// sin of a whole degree 0..359, reduced by symmetry to 0..45 degrees.
constexpr double SinDegrees(int Degrees) {
  int d = Degrees % 360;
  double Sign = 1.0;
  if (d >= 180) {
    d -= 180;
    Sign = -1.0;
  }
  if (d > 90) d = 180 - d;
  const double Value = d <= 45 ? SeriesSin(d * kPi / 180) : SeriesCos((90 - d) * kPi / 180);
  return Sign * Value;
}

constexpr double CosDegrees(int Degrees) {
  return SinDegrees((Degrees + 90) % 360);
}

constexpr int32_t Scaled(double Value) {
  const double x = Value * 1'000'000.0;
  return x >= 0 ? static_cast<int32_t>(x + 0.5) : -static_cast<int32_t>(-x + 0.5);
}

constexpr std::array<TrigRecord, 361> MakeTrigTable() {
  std::array<TrigRecord, 361> Table{};
  for (int k = 0; k <= 360; ++k) {
    Table[k] = TrigRecord{Scaled(CosDegrees(k)), Scaled(SinDegrees(k)), k < 360 ? k + 1 : 0};
  }
  return Table;
}

}  // namespace

constexpr std::array<TrigRecord, 361> TrigTable = MakeTrigTable();
