#pragma once

#include <QString>
#include <QStringList>

// The object text: a readable tree of named objects and their property values,
//
//   object fVeltrano: TfVeltrano
//     Left = 316
//     object leHost: TAdvEdit
//       Text = 'host'
//     end
//   end
//
// ObjectTextWriter writes the integer and text values this program stores;
// parseObjectText() reads the whole grammar of the format and hands objects
// and properties to a handler as it meets them.

class ObjectTextWriter final
{
public:
    // Texts longer than this start on a line of their own, and every line of
    // a text carries at most this many characters.
    static constexpr int MaxTextLine = 64;

    void beginObject(const QString &name, const QString &className);
    void writeInteger(const QString &name, qint64 value);
    void writeString(const QString &name, const QString &value);
    void endObject();

    const QStringList &lines() const { return m_lines; }
    // The lines, each followed by CR LF.
    QString text() const;

    // One piece of a text value on one line: quoted runs of printable ASCII
    // and "#" codes (UTF-16 units) for everything else, "''" when empty.
    static QString encodeText(const QString &text);

private:
    QString indent(int extra = 0) const;

    QStringList m_lines;
    int m_level = 0;
};

struct ObjectTextValue
{
    enum class Kind {
        Integer,
        String,
        Identifier,
        Other, // floats, sets, lists, collections and binary data: read and skipped
    };
    Kind kind = Kind::Other;
    qint64 integer = 0;
    QString text; // the string, or the identifier
};

class ObjectTextHandler
{
public:
    virtual ~ObjectTextHandler() = default;
    virtual void beginObject(const QString &name, const QString &className) = 0;
    virtual void property(const QString &name, const ObjectTextValue &value) = 0;
    // All properties of the innermost open object have been read; its child
    // objects follow.
    virtual void endProperties() = 0;
    virtual void endObject() = 0;
};

// Objects nested deeper than this (objects and values together) are refused
// with a parser error instead of exhausting the stack.
inline constexpr int MaxObjectTextNesting = 64;

// Reads one object from the text and reports it to the handler in text order.
// Whatever follows the object's "end" is not read. Raises EParserError with
// "<what> on line <n>" (lines counted from 1) when the text breaks the grammar;
// what the handler was given before that stays given.
void parseObjectText(const QString &text, ObjectTextHandler &handler);
