#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What the player's command server understands: the numbers of its commands
// and queries, the two request lines, and the volume scale between the
// player and the volume wheel. Only the main window speaks to the player.
namespace PlayerProtocol {

// Commands: player operations without a value.
enum Command : int {
    cmdToggleRepeat = 40022,
    cmdToggleShuffle = 40023,
    cmdPrevious = 40044,
    cmdPlay = 40045,
    cmdPause = 40046,
    cmdStop = 40047,
    cmdNext = 40048,
    cmdTrackBackward = 40144,
    cmdTrackForward = 40148,
};

// Queries: each carries a value. The volume query sets the volume to its
// value, or with volumeAsk answers the volume; repeat and shuffle take 0.
enum Query : int {
    queryShuffle = 250,
    queryRepeat = 251,
    queryVolume = 122,
};
constexpr int volumeAsk = -666;

// One request line without its CR LF, built in place: no allocation.
class RequestLine final
{
public:
    QByteArrayView text() const { return QByteArrayView(m_text, m_size); }
    QByteArray toByteArray() const { return text().toByteArray(); }

private:
    friend RequestLine commandLine(int command);
    friend RequestLine queryLine(int query, int value);
    void append(QByteArrayView bytes);
    void appendNumber(int value);

    char m_text[48];
    qsizetype m_size = 0;
};

// "Command=" and the command in decimal.
RequestLine commandLine(int command);
// "CommandUser=", the value, ",", the query: the value goes first on the wire.
RequestLine queryLine(int query, int value);

// A repeat or shuffle answer: exactly "0" is off, any other text is on.
bool isOn(const QByteArray &codeText);

// The volume scale. The player's volume runs 0..maxVolume; a wheel of width
// W pixels and aperture A percent stands for it, so a volume v sits at
// v * W * A / volumeScale - W / 2 on the wheel, the wheel's centre at 0.
// v * W * A is an integer product cut to its low 32 bits (two's complement):
// within int for any real volume, and a defined wrap, never an overflow, for
// whatever number a server answers.
constexpr int maxVolume = 255;
constexpr int volumeScale = maxVolume * 100; // 25500: full volume at 100 % aperture
double volumeToWheelValue(int volume, int width, int aperture);
// The volume a wheel value stands for, made an integer (truncated; a value
// set from a volume gives that volume back).
int wheelValueToVolume(double value, int width, int aperture);

} // namespace PlayerProtocol
