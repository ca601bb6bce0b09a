/*
 * Writes and reads the object text, the indented tree of named objects and their property values.
 * ObjectTextWriter collects one string per line: beginObject deepens the indentation and endObject
 * makes it shallower, so calls must nest like the objects; text() joins the lines with CR LF. The
 * reader is a recursive-descent parser over the whole text: next() scans one token at a time, and
 * parseObject reports each object's header, its properties, the end of its properties, its
 * children and then its end to the handler, in text order. Values other than integers, strings and
 * identifiers are checked against the grammar and thrown away, with m_skipping switching off
 * string building meanwhile. Objects and values together may nest no deeper than
 * MaxObjectTextNesting, and any break in the grammar throws EParserError naming the line where the
 * offending token began.
 */
#include "objecttext.h"

#include "exception.h"

// ---------------------------------------------------------------- writer

QString ObjectTextWriter::indent(int extra) const
{
    // Two spaces per level, so level 2 with extra 1 gives six spaces.
    return QString((m_level + extra) * 2, QLatin1Char(' '));
}

void ObjectTextWriter::beginObject(const QString &name, const QString &className)
{
    m_lines.append(indent() + QStringLiteral("object ") + name + QStringLiteral(": ") + className);
    // Raising the level after the header indents the object's properties and children one step
    // deeper than its "object" line.
    ++m_level;
}

void ObjectTextWriter::writeInteger(const QString &name, qint64 value)
{
    m_lines.append(indent() + name + QStringLiteral(" = ") + QString::number(value));
}

void ObjectTextWriter::writeString(const QString &name, const QString &value)
{
    // The limit counts characters of the value before encoding. For example, a 150-character value
    // gives chunks of 64, 64 and 22, and the first two end in " +".
    if (value.size() <= MaxTextLine) {
        m_lines.append(indent() + name + QStringLiteral(" = ") + encodeText(value));
        return;
    }
    // A long text starts below its property, one level deeper, and goes on
    // in lines of MaxTextLine characters joined by " +".
    m_lines.append(indent() + name + QStringLiteral(" = "));
    const QString textIndent = indent(1);
    for (qsizetype at = 0; at < value.size(); at += MaxTextLine) {
        // For the 150-character value, the chunk at 128 is the last because 128 + 64 >= 150.
        const bool last = at + MaxTextLine >= value.size();
        m_lines.append(textIndent + encodeText(value.mid(at, MaxTextLine)) + (last ? QString() : QStringLiteral(" +")));
    }
}

void ObjectTextWriter::endObject()
{
    // Lowering the level first writes "end" at its object's own indentation; the check keeps an
    // unmatched call at column 0.
    if (m_level > 0)
        --m_level;
    m_lines.append(indent() + QStringLiteral("end"));
}

QString ObjectTextWriter::text() const
{
    QString out;
    // Every line ends in CR LF, the last one included.
    for (const QString &line : m_lines)
        out += line + QStringLiteral("\r\n");
    return out;
}

QString ObjectTextWriter::encodeText(const QString &text)
{
    // The reader turns "''" back into an empty string.
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    out.reserve(text.size() + 2); // the common case: printable ASCII, one quoted run
    bool quoted = false;
    for (const QChar c : text) {
        ushort code = c.unicode();
        // Codes 32 to 127 are plain except the apostrophe, which always goes out as #39. So "it's"
        // becomes 'it'#39's': quotes open at i, close before the apostrophe and open again at s.
        const bool plain = code >= 32 && code <= 127 && code != '\'';
        // A quote is written at each switch between plain and coded characters, so neighbouring
        // plain characters share one quoted run.
        if (plain != quoted) {
            out += QLatin1Char('\'');
            quoted = plain;
        }
        if (plain) {
            out += c;
            continue;
        }
        // The decimal code, without a temporary string per character.
        char digits[5];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + code % 10);
            code = static_cast<ushort>(code / 10);
        } while (code != 0);
        out += QLatin1Char('#');
        while (n > 0)
            out += QLatin1Char(digits[--n]);
    }
    if (quoted)
        out += QLatin1Char('\'');
    return out;
}

// ---------------------------------------------------------------- reader

namespace {

// Char is any single character that starts no other token, such as '=', ':', '.', '+' or '['.
enum class Token { Eof, Symbol, String, Integer, Float, Char };

bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    // Identifiers use ASCII letters and the underscore only; digits may follow the first
    // character.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isIdentChar(QChar c)
{
    const ushort u = c.unicode();
    return isIdentStart(c) || (u >= '0' && u <= '9');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

class Parser final
{
public:
    Parser(const QString &text, ObjectTextHandler &handler)
        : m_s(text)
        , m_handler(handler)
    {
    }

    void run()
    {
        // The first token must be loaded before parseObject looks at it; depth 1 is the root
        // object.
        next();
        parseObject(1);
    }

private:
    // ---- errors

    [[noreturn]] void error(const QString &what) const
    {
        // The line reported is the one where the current token began, which can differ from the
        // position the scanner has reached.
        throw EParserError(what + QStringLiteral(" on line ") + QString::number(m_tokenLine));
    }

    void checkToken(Token kind) const
    {
        if (m_token == kind)
            return;
        // Each error call throws, so no case falls through into the next.
        switch (kind) {
        case Token::Symbol:
            error(QStringLiteral("Identifier expected"));
        case Token::String:
            error(QStringLiteral("String expected"));
        case Token::Integer:
            error(QStringLiteral("Number expected"));
        default:
            error(QStringLiteral("Invalid property value"));
        }
    }

    void checkChar(char c) const
    {
        if (!isChar(c))
            error(QStringLiteral("''") + QLatin1Char(c) + QStringLiteral("'' expected"));
    }

    void checkSymbol(const QString &word) const
    {
        if (!isSymbol(word))
            error(word + QStringLiteral(" expected"));
    }

    bool isChar(char c) const { return m_token == Token::Char && m_char == QLatin1Char(c); }

    bool isSymbol(const QString &word) const
    {
        // Keywords such as OBJECT and END match in any letter case.
        return m_token == Token::Symbol && m_word.compare(word, Qt::CaseInsensitive) == 0;
    }

    // ---- tokens

    QChar peek(qsizetype offset = 0) const
    {
        const qsizetype at = m_pos + offset;
        // Past the end this yields a null QChar, which none of the character tests accept.
        return at < m_s.size() ? m_s.at(at) : QChar();
    }

    bool atEnd() const { return m_pos >= m_s.size(); }

    // Blanks are every control code and the space; a NUL is no blank, so a
    // stray one is reported instead of ending the text early.
    void skipBlanks()
    {
        // Only LF advances the line count, so a CR LF ending counts once.
        while (!atEnd()) {
            const ushort u = m_s.at(m_pos).unicode();
            if (u == 0 || u > ' ')
                return;
            if (u == '\n')
                ++m_line;
            ++m_pos;
        }
    }

    void next()
    {
        skipBlanks();
        m_tokenLine = m_line;
        m_word = {};
        m_string.clear();
        if (atEnd()) {
            m_token = Token::Eof;
            return;
        }
        const QChar c = m_s.at(m_pos);
        const qsizetype start = m_pos;
        if (isIdentStart(c)) {
            while (!atEnd() && isIdentChar(m_s.at(m_pos)))
                ++m_pos;
            m_token = Token::Symbol;
            m_word = QStringView(m_s).sliced(start, m_pos - start);
        } else if (c == QLatin1Char('#') || c == QLatin1Char('\'')) {
            readString();
        } else if (c == QLatin1Char('$')) {
            ++m_pos;
            while (!atEnd() && hexValue(m_s.at(m_pos)) >= 0)
                ++m_pos;
            m_token = Token::Integer;
            m_word = QStringView(m_s).sliced(start, m_pos - start);
            // The word keeps its "$", so 2 to 17 characters means 1 to 16 hex digits. A lone "$"
            // leaves m_intOk false, and that is rejected only when it is used as a value. The
            // unsigned result is taken as signed, so sixteen F digits give -1.
            m_intOk = m_word.size() > 1 && m_word.size() <= 17;
            m_integer = m_intOk ? static_cast<qint64>(m_word.sliced(1).toULongLong(nullptr, 16)) : 0;
        } else if (c == QLatin1Char('-') || isDigit(c)) {
            ++m_pos;
            while (!atEnd() && isDigit(m_s.at(m_pos)))
                ++m_pos;
            m_token = Token::Integer;
            static const QString floatChars = QStringLiteral("0123456789.eE+-");
            while (!atEnd() && floatChars.contains(m_s.at(m_pos))) {
                ++m_pos;
                m_token = Token::Float;
            }
            static const QString floatSuffixes = QStringLiteral("cCdDsSfF");
            if (!atEnd() && floatSuffixes.contains(m_s.at(m_pos))) {
                ++m_pos;
                m_token = Token::Float;
            }
            m_word = QStringView(m_s).sliced(start, m_pos - start);
            // A decimal beyond the qint64 range, or a lone "-", leaves m_intOk false.
            if (m_token == Token::Integer)
                m_integer = m_word.toLongLong(&m_intOk);
        } else {
            ++m_pos;
            m_token = Token::Char;
            m_char = c;
        }
    }

    // Quoted parts and "#" codes with nothing between them make one string.
    void readString()
    {
        // Parts must touch: 'a'#13#10'b' reads as a, CR, LF, b, while a blank between parts ends
        // the string.
        m_token = Token::String;
        QString &value = m_string;
        while (!atEnd()) {
            const QChar c = m_s.at(m_pos);
            if (c == QLatin1Char('#')) {
                ++m_pos;
                const qsizetype start = m_pos;
                while (!atEnd() && isDigit(m_s.at(m_pos)))
                    ++m_pos;
                bool ok = false;
                // More than five digits is refused before conversion. A bare "#" converts an empty
                // run, which fails, so it is an error as well.
                const uint code = m_pos - start <= 5 ? QStringView(m_s).sliced(start, m_pos - start).toUInt(&ok) : 0;
                if (!ok || code > 0xFFFF)
                    error(QStringLiteral("Invalid string constant"));
                if (!m_skipping)
                    value += QChar(static_cast<ushort>(code));
            } else if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    if (atEnd())
                        error(QStringLiteral("Invalid string constant"));
                    const QChar q = m_s.at(m_pos);
                    // A quoted run cannot cross a line end or hold a NUL.
                    if (q.unicode() == 0 || q == QLatin1Char('\n') || q == QLatin1Char('\r'))
                        error(QStringLiteral("Invalid string constant"));
                    ++m_pos;
                    // A doubled quote stands for one quote, so 'it''s' reads as it's.
                    if (q == QLatin1Char('\'')) {
                        if (peek() != QLatin1Char('\''))
                            break;
                        ++m_pos;
                    }
                    if (!m_skipping)
                        value += q;
                }
            } else {
                break;
            }
        }
    }

    // ---- grammar

    void parseObject(int depth)
    {
        // A header may begin with OBJECT, INHERITED or INLINE.
        if (!isSymbol(QStringLiteral("INHERITED")) && !isSymbol(QStringLiteral("INLINE")))
            checkSymbol(QStringLiteral("OBJECT"));
        next();
        checkToken(Token::Symbol);
        QString name;
        // The first word is taken as the class until a ':' shows it was the name: "object leHost:
        // TAdvEdit" gives the name leHost, while "object TAdvEdit" leaves the name empty.
        QString className = m_word.toString();
        next();
        if (isChar(':')) {
            next();
            checkToken(Token::Symbol);
            name = className;
            className = m_word.toString();
            next();
        }
        // An optional "[n]" index after the header is checked and discarded.
        if (isChar('[')) {
            next();
            checkToken(Token::Integer);
            next();
            checkChar(']');
            next();
        }
        m_handler.beginObject(name, className);
        // Properties run until a keyword that opens a child or closes this object.
        while (!isSymbol(QStringLiteral("END")) && !isSymbol(QStringLiteral("OBJECT"))
               && !isSymbol(QStringLiteral("INHERITED")) && !isSymbol(QStringLiteral("INLINE"))) {
            QString propName;
            const ObjectTextValue value = parseProperty(depth, &propName);
            m_handler.property(propName, value);
        }
        m_handler.endProperties();
        while (!isSymbol(QStringLiteral("END"))) {
            // At the limit a further child is refused: checkSymbol throws, because the current
            // token starts a child header and not END.
            if (depth >= MaxObjectTextNesting)
                checkSymbol(QStringLiteral("END"));
            parseObject(depth + 1);
        }
        m_handler.endObject();
        // Whatever follows the root's "end" is none of our business.
        if (depth > 1)
            next();
    }

    ObjectTextValue parseProperty(int depth, QString *name)
    {
        // Dotted names such as Font.Name are joined into one property name.
        checkToken(Token::Symbol);
        if (!m_skipping)
            *name = m_word.toString();
        next();
        while (isChar('.')) {
            next();
            checkToken(Token::Symbol);
            if (!m_skipping) {
                *name += QLatin1Char('.');
                *name += m_word;
            }
            next();
        }
        checkChar('=');
        next();
        return parseValue(depth);
    }

    ObjectTextValue parseValue(int depth)
    {
        ObjectTextValue value;
        switch (m_token) {
        case Token::Integer:
            // An out-of-range number is rejected here, where it is used as a value.
            if (!m_intOk)
                error(QStringLiteral("Invalid property value"));
            value.kind = ObjectTextValue::Kind::Integer;
            value.integer = m_integer;
            next();
            return value;
        // Floats are consumed but reported as Kind::Other, with no value.
        case Token::Float:
            next();
            return value;
        case Token::String:
            value.kind = ObjectTextValue::Kind::String;
            value.text = m_string;
            next();
            // Strings joined with "+" are concatenated, which reads back the writer's split long
            // texts.
            while (isChar('+')) {
                next();
                checkToken(Token::String);
                if (!m_skipping)
                    value.text += m_string;
                next();
            }
            return value;
        case Token::Symbol:
            value.kind = ObjectTextValue::Kind::Identifier;
            if (!m_skipping)
                value.text = m_word.toString();
            // A component reference such as "Panel1.Edit1" is one identifier.
            while (peek() == QLatin1Char('.')) {
                ++m_pos;
                if (!isIdentStart(peek()))
                    error(QStringLiteral("Identifier expected"));
                const qsizetype start = m_pos;
                while (!atEnd() && isIdentChar(m_s.at(m_pos)))
                    ++m_pos;
                if (!m_skipping) {
                    value.text += QLatin1Char('.');
                    value.text += QStringView(m_s).sliced(start, m_pos - start);
                }
            }
            next();
            return value;
        case Token::Char:
            break;
        case Token::Eof:
            error(QStringLiteral("Invalid property value"));
        }
        // The depth grows through nested lists and collections, so this bounds the recursion of
        // compound values.
        if (depth >= MaxObjectTextNesting)
            error(QStringLiteral("Invalid property value"));
        // What is skipped is never looked at: building its strings would
        // only cost allocations, from ever new depths of nesting.
        ++m_skipping;
        if (isChar('['))
            skipSet();
        else if (isChar('('))
            skipList(depth);
        else if (isChar('{'))
            skipBinary();
        else if (isChar('<'))
            skipCollection(depth);
        else
            error(QStringLiteral("Invalid property value"));
        // Whatever kind was skipped comes back as Kind::Other.
        --m_skipping;
        return value;
    }

    void skipSet()
    {
        // Set items are integers, strings or identifiers separated by commas, and "[]" is allowed.
        // In "[a,]" the item after the comma is ']', so checkToken throws "Identifier expected".
        next();
        if (!isChar(']')) {
            for (;;) {
                if (m_token != Token::Integer && m_token != Token::String)
                    checkToken(Token::Symbol);
                next();
                if (isChar(']'))
                    break;
                checkChar(',');
                next();
            }
        }
        // This consumes the closing ']'.
        next();
    }

    void skipList(int depth)
    {
        next();
        // List items may be any value, nested lists included, one level deeper each.
        while (!isChar(')'))
            parseValue(depth + 1);
        next();
    }

    // Pairs of hex digits, blanks allowed between the pairs, up to "}".
    void skipBinary()
    {
        // Binary data is read character by character, outside the tokenizer, which would split hex
        // pairs into numbers and identifiers. The line is kept current so errors point where they
        // occur. An odd digit count such as "{ABC}" fails at "C}".
        for (;;) {
            skipBlanks();
            m_tokenLine = m_line;
            if (peek() == QLatin1Char('}')) {
                ++m_pos;
                break;
            }
            if (hexValue(peek()) < 0 || hexValue(peek(1)) < 0)
                error(QStringLiteral("Invalid binary value"));
            m_pos += 2;
        }
        // After the '}' is consumed, the token that follows is loaded.
        next();
    }

    void skipCollection(int depth)
    {
        // A collection is "<", then items of the form "item [n] properties end", then ">". Item
        // properties are parsed one level deeper and discarded.
        next();
        while (!isChar('>')) {
            checkSymbol(QStringLiteral("item"));
            next();
            if (isChar('[')) {
                next();
                checkToken(Token::Integer);
                next();
                checkChar(']');
                next();
            }
            while (!isSymbol(QStringLiteral("end"))) {
                QString name;
                parseProperty(depth + 1, &name);
            }
            next();
        }
        next();
    }

    // A reference to the caller's text: the text must outlive the parser, and m_word points into
    // it.
    const QString &m_s;
    ObjectTextHandler &m_handler;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_tokenLine = 1;
    Token m_token = Token::Eof;
    // The text of a word or a number: a view into the text, so that tokens
    // cost no allocation. A string's value is built in m_string.
    QStringView m_word;
    QString m_string;
    int m_skipping = 0; // inside a value that is read only to be skipped
    QChar m_char;
    qint64 m_integer = 0;
    bool m_intOk = false;
};

} // namespace

void parseObjectText(const QString &text, ObjectTextHandler &handler)
{
    // The parser is a temporary object that reads a single root object, so each call starts from
    // the beginning of the text.
    Parser(text, handler).run();
}
