// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text a station's records use for a 64-bit float inside identities: the shortest decimal
// that reads back as the same value, with ".0" on whole numbers ("5.0", "2.25",
// "1710000000.0"), and exponent form from 1e16 up and below 0.0001 ("1e+16", "1e-05",
// "1.5e-07"). Zero is "0.0" (or "-0.0"); non-finite values are "inf", "-inf" and "nan".
// Locale-independent and pure.
QString floatText(double value);
