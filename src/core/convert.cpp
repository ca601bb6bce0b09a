#include "convert.h"

#include "exception.h"

#include <cstdint>
#include <limits>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void fail(const QByteArray &text)
{
    // The text came from outside: keep its bytes as they are, one character each.
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
}

} // namespace

int strToInt(const QByteArray &text)
{
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        fail(text);

    // Decimal values must fit a signed 32-bit integer. Hexadecimal digits
    // spell a bit pattern, so all 32 bits may be used, and a pattern with
    // the top bit set reads as the negative int it is; a sign before it
    // negates that int.
    const std::uint64_t limit = base == 10 ? (negative ? 2147483648ull : 2147483647ull) : 0xFFFFFFFFull;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = base == 10 ? ((text[i] >= '0' && text[i] <= '9') ? text[i] - '0' : -1) : hexDigit(text[i]);
        if (d < 0)
            fail(text);
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (value > limit)
            fail(text);
    }
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint32_t result = negative ? (0u - bits) : bits;
    return static_cast<std::int32_t>(result);
}
