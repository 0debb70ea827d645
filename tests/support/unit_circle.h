// cos + i sin of an angle by their series after reduction to [-pi, pi]: the
// C library's sin takes an illegal instruction under the PowerPC emulator.
#pragma once

#include <cmath>
#include <complex>

namespace kt {

inline std::complex<double> unitCircle(double angle) {
    angle = std::fmod(angle, 2 * M_PI);
    if (angle > M_PI) angle -= 2 * M_PI;
    if (angle < -M_PI) angle += 2 * M_PI;
    double term = 1, c = 0, s = 0;
    for (int k = 0; k < 40; ++k) {
        if (k % 4 == 0) c += term;
        if (k % 4 == 1) s += term;
        if (k % 4 == 2) c -= term;
        if (k % 4 == 3) s -= term;
        term *= angle / (k + 1);
    }
    return {c, s};
}

}  // namespace kt
