/*
 * Converts L*a*b* colours to 8-bit sRGB in two stages. The constructor folds the change of white
 * point and the step from XYZ to linear sRGB into one matrix. For each colour, convert() undoes
 * the Lab curve, scales by the same white, applies that matrix and encodes the channels.
 */
#include "converter/cielab.h"

#include <algorithm>
#include <cmath>

namespace vpub::converter {

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) m[i][j] += a[i][k] * b[k][j];
    return m;
}

Vector applyMatrix(const Matrix& m, const Vector& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

const Matrix kBradford = {
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
const Matrix kBradfordInverse = {{{0.9869929, -0.1470543, 0.1599627},
                                  {0.4323053, 0.5183603, 0.0492912},
                                  {-0.0085287, 0.0400428, 0.9684867}}};
const Matrix kXyzToSrgb = {{{3.2404542, -1.5371385, -0.4985314},
                            {-0.9692660, 1.8760108, 0.0415560},
                            {0.0556434, -0.2040259, 1.0572252}}};
const Vector kD65 = {0.95047, 1.0, 1.08883};

// Inverse of the Lab curve: a cube, and below t = 6/29 (L = 8 for a neutral) a straight line. Both
// branches give delta cubed at the join, so there is no step.
double labInverse(double t) {
    constexpr double delta = 6.0 / 29.0;
    return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29.0);
}

unsigned char encode(double linear) {
    // Colours outside sRGB are clipped channel by channel, which also keeps the rounded result
    // within 0 to 255 for the cast.
    const double v = std::clamp(linear, 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<unsigned char>(std::lround(encoded * 255));
}

}  // namespace

LabToSrgb::LabToSrgb(double whiteX, double whiteY) {
    // Written as a negated test so that NaN falls back to D50 too. The conditions keep X, Y and Z
    // of the white positive, so the divisions below hold.
    if (!(whiteY > 0 && whiteX > 0 && whiteX + whiteY < 1)) {
        whiteX = kD50x;
        whiteY = kD50y;
    }
    // XYZ of the white with Y = 1; D50 gives about (0.964, 1, 0.825).
    white_ = {whiteX / whiteY, 1.0, (1 - whiteX - whiteY) / whiteY};
    const Vector from = applyMatrix(kBradford, white_), to = applyMatrix(kBradford, kD65);
    const Matrix scale = {
        {{to[0] / from[0], 0, 0}, {0, to[1] / from[1], 0}, {0, 0, to[2] / from[2]}}};
    // Read from right to left: to cone responses, scaled from the file's white to D65, back to
    // XYZ, then to linear sRGB. The order matters, as matrix products do not commute.
    toLinear_ = multiply(kXyzToSrgb, multiply(kBradfordInverse, multiply(scale, kBradford)));
}

// With a = b = 0 the three curve values are equal, so XYZ is a multiple of the white and comes out
// grey.
std::array<unsigned char, 3> LabToSrgb::convert(double L, double a, double b) const {
    const double fy = (L + 16) / 116;
    const Vector xyz = {white_[0] * labInverse(fy + a / 500), white_[1] * labInverse(fy),
                        white_[2] * labInverse(fy - b / 200)};
    const Vector rgb = applyMatrix(toLinear_, xyz);
    return {encode(rgb[0]), encode(rgb[1]), encode(rgb[2])};
}

}  // namespace vpub::converter
