#pragma once

#include <QByteArray>

// Text-to-integer conversion with the run-time library's rules: an optional
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X"; nothing else. Raises EConvertError("'%s' is not a valid integer value").
int strToInt(const QByteArray &text);
