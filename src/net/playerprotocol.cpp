#include "playerprotocol.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace PlayerProtocol {

void RequestLine::append(QByteArrayView bytes)
{
    std::memcpy(m_text + m_size, bytes.data(), std::size_t(bytes.size()));
    m_size += bytes.size();
}

void RequestLine::appendNumber(int value)
{
    // Signed decimal without leading zeros, as QByteArray::number writes it.
    const std::to_chars_result r = std::to_chars(m_text + m_size, m_text + sizeof m_text, value);
    m_size = r.ptr - m_text;
}

RequestLine commandLine(int command)
{
    RequestLine line;
    line.append("Command=");
    line.appendNumber(command);
    return line;
}

RequestLine queryLine(int query, int value)
{
    RequestLine line;
    line.append("CommandUser=");
    line.appendNumber(value);
    line.append(",");
    line.appendNumber(query);
    return line;
}

bool isOn(const QByteArray &codeText)
{
    return codeText != "0";
}

double volumeToWheelValue(int volume, int width, int aperture)
{
    // The product is an integer cut to 32 bits: unsigned arithmetic wraps
    // without overflow, and the low 32 bits read back as an int are the
    // wrapped product. The division and the half width are worked in
    // extended precision and rounded once to double.
    const std::uint32_t product =
        static_cast<std::uint32_t>(volume) * static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(aperture);
    const long double value = static_cast<long double>(static_cast<std::int32_t>(product)) / volumeScale
                              - static_cast<long double>(width) / 2.0L;
    return static_cast<double>(value);
}

int wheelValueToVolume(double value, int width, int aperture)
{
    const long double divisor = static_cast<long double>(width) * aperture;
    if (divisor == 0 || !std::isfinite(value))
        return 0;
    const long double q = (static_cast<long double>(width) / 2.0L + value) * volumeScale / divisor;
    // A value set from volume v must give v back: a quotient that rounding
    // left a hair below a whole number counts as that number. Real fractions
    // lie far further (at least 1/70) from the next whole number.
    const long double nearest = std::nearbyint(q);
    const long double whole = std::fabs(q - nearest) < 1e-6L ? nearest : std::trunc(q);
    constexpr long double lo = std::numeric_limits<std::int32_t>::min();
    constexpr long double hi = std::numeric_limits<std::int32_t>::max();
    if (whole < lo)
        return std::numeric_limits<std::int32_t>::min();
    if (whole > hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(whole);
}

} // namespace PlayerProtocol
