#pragma once

#include <QByteArray>

// Reads a 32-bit integer from text: an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing else, not even
// a blank. Decimal text must lie within the int range; hexadecimal text
// names the 32 bits themselves, so "$FFFFFFFF" is -1. Anything else raises
// EConvertError("'%s' is not a valid integer value").
int strToInt(const QByteArray &text);
