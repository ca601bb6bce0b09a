// The object-text reader on arbitrary text, and the writer's output read back.
//
// Input: byte 0 picks how the rest becomes text (even: one character per
// byte, as the settings file gives it; odd: UTF-16 units, lone surrogates
// included). The text is parsed as it stands; then it is stored as a text
// property with the writer and must read back unchanged.

#include "exception.h"
#include "fuzzcheck.h"
#include "objecttext.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Checks the order of the events: objects nest, properties come before
// children, and each object's properties end exactly once.
class Checker final : public ObjectTextHandler
{
public:
    void beginObject(const QString &, const QString &className) override
    {
        FUZZ_CHECK(!className.isEmpty());
        FUZZ_CHECK(m_open.isEmpty() || m_open.last().propertiesDone);
        FUZZ_CHECK(!m_open.isEmpty() || m_roots == 0);
        if (m_open.isEmpty())
            ++m_roots;
        m_open.append(Open{});
        FUZZ_CHECK(m_open.size() <= MaxObjectTextNesting);
    }
    void property(const QString &name, const ObjectTextValue &value) override
    {
        FUZZ_CHECK(!m_open.isEmpty() && !m_open.last().propertiesDone);
        FUZZ_CHECK(!name.isEmpty());
        if (name == QLatin1String("Text") && value.kind == ObjectTextValue::Kind::String)
            lastText = value.text;
    }
    void endProperties() override
    {
        FUZZ_CHECK(!m_open.isEmpty() && !m_open.last().propertiesDone);
        m_open.last().propertiesDone = true;
    }
    void endObject() override
    {
        FUZZ_CHECK(!m_open.isEmpty() && m_open.last().propertiesDone);
        m_open.removeLast();
    }

    void checkComplete() const { FUZZ_CHECK(m_open.isEmpty() && m_roots == 1); }

    QString lastText;

private:
    struct Open
    {
        bool propertiesDone = false;
    };
    QList<Open> m_open;
    int m_roots = 0;
};

QString textFrom(const std::uint8_t *bytes, std::size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromLatin1(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), bytes, (size / 2) * 2);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString text = textFrom(bytes + 1, size - 1, bytes[0] & 1);

    Checker parsed;
    try {
        parseObjectText(text, parsed);
        parsed.checkComplete();
    } catch (const EParserError &e) {
        FUZZ_CHECK(e.message().contains(QLatin1String(" on line ")));
    }

    ObjectTextWriter writer;
    writer.beginObject(QStringLiteral("fVeltrano"), QStringLiteral("TfVeltrano"));
    writer.writeInteger(QStringLiteral("Left"), 316);
    writer.beginObject(QStringLiteral("leHost"), QStringLiteral("TAdvEdit"));
    writer.writeString(QStringLiteral("Text"), text);
    writer.endObject();
    writer.endObject();
    for (const QString &line : writer.lines()) {
        // Each line must survive the settings file: one line of Latin-1.
        for (const QChar c : line)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() < 0x80);
    }
    Checker readBack;
    try {
        parseObjectText(writer.text(), readBack);
    } catch (const EParserError &e) {
        std::fprintf(stderr, "written text does not parse: %s\n", e.what());
        std::abort();
    }
    readBack.checkComplete();
    FUZZ_CHECK(readBack.lastText == text);
    return 0;
}
