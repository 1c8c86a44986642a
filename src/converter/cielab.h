#pragma once

#include <array>

namespace vpub::converter {

// Turns CIE L*a*b* colours into 8-bit sRGB. The colours are taken relative to the file's white
// point (D50 when it names none, the white of print and of ICC profiles) and carried over to
// sRGB's D65 white (Bradford), so that a neutral grey stays neutral whatever the white.
class LabToSrgb {
public:
    // The white point's chromaticity (x, y).
    LabToSrgb(double whiteX, double whiteY);

    // L from 0 to 100, a and b from -128 to 127.
    std::array<unsigned char, 3> convert(double L, double a, double b) const;

private:
    std::array<double, 3> white_{};
    std::array<std::array<double, 3>, 3> toLinear_{};  // XYZ (file white) to linear sRGB
};

// The chromaticity of CIE illuminant D50.
constexpr double kD50x = 0.3457, kD50y = 0.3585;

}  // namespace vpub::converter
