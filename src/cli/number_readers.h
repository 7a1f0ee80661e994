// The two numbers of the command line, read as the original's C library read
// them on MS-DOS, with no dependence on the host's locale.
#pragma once

#include <cstdint>
#include <string_view>

// A decimal floating-point number at the start of text: white space (space,
// \t \n \v \f \r) skipped, an optional sign, then digits with an optional
// point and fraction, or a point and digits, then an optional exponent
// introduced by E, e, D or d with an optional sign and at least one digit.
// Reading stops at the first byte that does not fit. No number gives 0.0; a
// value beyond the range of a double gives infinity, one below the smallest
// subnormal gives 0. No infinity, NaN or hexadecimal notation. Any length of
// digits or exponent is read without overflow.
double read_frequency(std::string_view text);

// A decimal integer at the start of text: blanks and tabs skipped, an
// optional sign, digits up to the first non-digit (none gives 0), reduced to
// its low 16 bits as a signed value, however many digits there are.
std::int16_t read_output(std::string_view text);
