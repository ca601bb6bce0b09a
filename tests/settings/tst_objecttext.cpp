/*
 * Tests a reader and writer for an indented "object name: class … end" text format.
 * ObjectTextWriter builds the text one call at a time and returns it as lines or as one
 * CRLF-terminated string. parseObjectText walks a text and reports begin, property,
 * end-of-properties and end events to a handler, or throws EParserError whose message names the
 * line it stopped on. Recorder turns those events into strings, so a whole parse is checked with
 * one list comparison. hostText gives the writer-side tests one fixed two-level document in which
 * only a string value changes.
 */
#include "exception.h"
#include "objecttext.h"

#include <QtTest>

namespace {

// Records what the parser reports, one readable line per event.
class Recorder final : public ObjectTextHandler
{
public:
    // Callbacks in the order the parser made them; tests compare the whole list, so a missing,
    // extra or reordered event fails.
    QStringList events;

    // The name may be empty: a header without a colon gives "begin :TNoName".
    void beginObject(const QString &name, const QString &className) override
    {
        events.append(QStringLiteral("begin %1:%2").arg(name, className));
    }
    // Only Integer uses value.integer, and only String and Identifier use value.text. Other
    // records just the name, which is how tests see that a value was read and skipped.
    void property(const QString &name, const ObjectTextValue &value) override
    {
        switch (value.kind) {
        case ObjectTextValue::Kind::Integer:
            events.append(QStringLiteral("%1=int %2").arg(name).arg(value.integer));
            break;
        case ObjectTextValue::Kind::String:
            events.append(QStringLiteral("%1=str %2").arg(name, value.text));
            break;
        case ObjectTextValue::Kind::Identifier:
            events.append(QStringLiteral("%1=ident %2").arg(name, value.text));
            break;
        case ObjectTextValue::Kind::Other:
            events.append(QStringLiteral("%1=other").arg(name));
            break;
        }
    }
    // Logged as "children". It comes after the last property even when no child object follows, so
    // it marks where properties end.
    void endProperties() override { events.append(QStringLiteral("children")); }
    void endObject() override { events.append(QStringLiteral("end")); }
};

// Returns the message of the first EParserError, or the "<no error>" marker when the parse
// finishes. The recorded events are dropped.
QString parseError(const QString &text)
{
    Recorder recorder;
    try {
        parseObjectText(text, recorder);
    } catch (const EParserError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

QStringList hostText(const QString &host)
{
    ObjectTextWriter writer;
    writer.beginObject(QStringLiteral("fVeltrano"), QStringLiteral("TfVeltrano"));
    writer.writeInteger(QStringLiteral("Left"), 316);
    writer.writeInteger(QStringLiteral("Top"), -124);
    writer.beginObject(QStringLiteral("leHost"), QStringLiteral("TAdvEdit"));
    writer.writeString(QStringLiteral("Text"), host);
    writer.endObject();
    writer.endObject();
    return writer.lines();
}

} // namespace

class TestObjectText final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each nesting level indents two more spaces, and properties sit one level deeper than their
    // object's header. An empty string is written as ''.
    void writerLayout()
    {
        ObjectTextWriter writer;
        writer.beginObject(QStringLiteral("fVeltrano"), QStringLiteral("TfVeltrano"));
        writer.writeInteger(QStringLiteral("Left"), 316);
        writer.writeInteger(QStringLiteral("Top"), -7);
        writer.beginObject(QStringLiteral("AdvToolBarPager1"), QStringLiteral("TAdvToolBarPager"));
        writer.beginObject(QStringLiteral("leHost"), QStringLiteral("TAdvEdit"));
        writer.writeString(QStringLiteral("Text"), QString());
        writer.endObject();
        writer.endObject();
        writer.endObject();
        const QStringList expected = {
            QStringLiteral("object fVeltrano: TfVeltrano"),
            QStringLiteral("  Left = 316"),
            QStringLiteral("  Top = -7"),
            QStringLiteral("  object AdvToolBarPager1: TAdvToolBarPager"),
            QStringLiteral("    object leHost: TAdvEdit"),
            QStringLiteral("      Text = ''"),
            QStringLiteral("    end"),
            QStringLiteral("  end"),
            QStringLiteral("end"),
        };
        QCOMPARE(writer.lines(), expected);
        // text() is the lines joined with CRLF plus one trailing CRLF.
        QCOMPARE(writer.text(), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // Printable characters from blank through DEL stay inside quotes. A quote is written as #39
    // rather than doubled. Anything below blank or above DEL becomes #code of its UTF-16 unit, so
    // a surrogate pair gives two codes. Quotes are opened only around printable runs, so "''"
    // yields #39#39 with no empty quoted pieces.
    void encodeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << QString() << QStringLiteral("''");
        QTest::newRow("plain") << QStringLiteral("player.lan") << QStringLiteral("'player.lan'");
        QTest::newRow("single quote") << QStringLiteral("a'b") << QStringLiteral("'a'#39'b'");
        QTest::newRow("only quotes") << QStringLiteral("''") << QStringLiteral("#39#39");
        QTest::newRow("blank and DEL stay quoted") << QStringLiteral(" a\x7f") << QStringLiteral("' a\x7f'");
        QTest::newRow("controls") << QStringLiteral("\ta\r\n") << QStringLiteral("#9'a'#13#10");
        QTest::newRow("latin-1") << QStringLiteral("h\u00e9") << QStringLiteral("'h'#233");
        QTest::newRow("cjk") << QStringLiteral("\u65e5x") << QStringLiteral("#26085'x'");
        QTest::newRow("surrogate pair") << QString::fromUtf8("\xf0\x9f\x98\x80") << QStringLiteral("#55357#56832");
    }
    void encodeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(ObjectTextWriter::encodeText(text), encoded);
    }

    // Splitting counts source characters, 64 per piece, not encoded length. Up to 64 characters
    // stay on the "Text = " line. Longer values leave "Text = " bare, put each piece on its own
    // line indented six spaces, and end every piece but the last with " +".
    void longTextLayout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("valueLines");
        const QString a64(64, QLatin1Char('a'));
        // Trace of the "65" row: 64 'a' fill the first piece and the 'b' starts the second.
        QTest::newRow("64 fits") << a64 << QStringList{QStringLiteral("    Text = '") + a64 + QLatin1Char('\'')};
        QTest::newRow("65") << a64 + QLatin1Char('b')
                            << QStringList{QStringLiteral("    Text = "), QStringLiteral("      '") + a64 + QStringLiteral("' +"),
                                           QStringLiteral("      'b'")};
        QTest::newRow("128: no trailing plus")
            << a64 + a64
            << QStringList{QStringLiteral("    Text = "), QStringLiteral("      '") + a64 + QStringLiteral("' +"),
                           QStringLiteral("      '") + a64 + QLatin1Char('\'')};
        // A "#" code counts as one character of the line.
        QTest::newRow("codes count as one")
            << QString(63, QLatin1Char('a')) + QStringLiteral("\u00e9\u00e9z")
            << QStringList{QStringLiteral("    Text = "),
                           QStringLiteral("      '") + QString(63, QLatin1Char('a')) + QStringLiteral("'#233 +"),
                           QStringLiteral("      #233'z'")};
    }
    void longTextLayout()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, valueLines);
        const QStringList lines = hostText(text);
        // Checks the value lines at index 4, then checks that only the two closing lines follow,
        // so no stray blank or continuation line is written.
        QCOMPARE(lines.mid(4, valueLines.size()), valueLines);
        QCOMPARE(lines.mid(4 + valueLines.size()), (QStringList{QStringLiteral("  end"), QStringLiteral("end")}));
    }

    // Each row goes through a different encoding path. "65" forces one split, and "long mixed" has
    // 203 characters spanning four pieces that mix quoted runs and codes.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("quote") << QStringLiteral("a'b");
        QTest::newRow("blanks at the ends") << QStringLiteral("  host  ");
        QTest::newRow("non-ascii") << QStringLiteral("h\u00f6st-\u65e5\u672c");
        QTest::newRow("surrogates") << QString::fromUtf8("x\xf0\x9f\x98\x80y");
        QTest::newRow("controls") << QStringLiteral("a\tb\r\nc");
        QTest::newRow("65") << QString(65, QLatin1Char('q'));
        QTest::newRow("long mixed") << QString(100, QLatin1Char('\'')) + QString(100, QChar(0x00e9)) + QStringLiteral("end");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        Recorder recorder;
        // Joined without a final line break, so the parser must accept text that ends right after
        // the root's "end".
        parseObjectText(hostText(text).join(QStringLiteral("\r\n")), recorder);
        // The decoded string must equal the input exactly. This covers blanks at both ends,
        // control codes, surrogate halves and pieces glued back across " +".
        const QStringList expected = {
            QStringLiteral("begin fVeltrano:TfVeltrano"),
            QStringLiteral("Left=int 316"),
            QStringLiteral("Top=int -124"),
            QStringLiteral("children"),
            QStringLiteral("begin leHost:TAdvEdit"),
            QStringLiteral("Text=str ") + text,
            QStringLiteral("children"),
            QStringLiteral("end"),
            QStringLiteral("end"),
        };
        QCOMPARE(recorder.events, expected);
    }

    // Every value kind of the format is read; only integers and strings carry
    // a value, the rest is skipped. Keywords ignore case, whatever follows the
    // root's "end" is not read.
    void readsWholeGrammar()
    {
        // "$1F" is hex and reads as 31. "'Ta' + 'homa'#33" joins into one string. "[3]" after a
        // class and "[0]" after item are positions, not properties. Floats, suffixed numbers,
        // sets, lists, collections and {hex} binary all report Other. True and the dotted
        // reference report Identifier. "INHERITED", "inline" and "End" show keywords ignore case.
        // "object TNoName" has no name. The quoted line after the root's "end" is never parsed.
        const QString text = QStringLiteral(
            "INHERITED Form1: TForm1 [3]\r\n"
            "  Left = $1F\r\n"
            "  Font.Name = 'Ta' + 'homa'#33\r\n"
            "  Width = 1.5e3\r\n"
            "  Scale = 2.5s\r\n"
            "  Visible = True\r\n"
            "  ActiveControl = Panel1.Edit1\r\n"
            "  Anchors = [akLeft, akTop, 3]\r\n"
            "  Empty = []\r\n"
            "  Strings = ('a' 1 (2 3) [x] <>)\r\n"
            "  Items = <\r\n"
            "    item [0]\r\n"
            "      Caption = 'c'\r\n"
            "      Sub = <item end>\r\n"
            "    end\r\n"
            "    item\r\n"
            "    end>\r\n"
            "  Data = {\r\n"
            "    0A1b FF\r\n"
            "    00}\r\n"
            "  Top = -$1\r\n"
            "  inline Frame: TFrame\r\n"
            "  End\r\n"
            "  object TNoName\r\n"
            "    Tag = -2147483648\r\n"
            "  end\r\n"
            "end\r\n"
            "'never read\r\n");
        // "-$1" is no integer: it is read as "-" and fails below; check the rest first.
        Recorder recorder;
        // Swapping in "-1" lets the whole text parse, so the events can be checked before the
        // failing case.
        const QString fixed = QString(text).replace(QStringLiteral("-$1"), QStringLiteral("-1"));
        parseObjectText(fixed, recorder);
        const QStringList expected = {
            QStringLiteral("begin Form1:TForm1"),
            QStringLiteral("Left=int 31"),
            QStringLiteral("Font.Name=str Tahoma!"),
            QStringLiteral("Width=other"),
            QStringLiteral("Scale=other"),
            QStringLiteral("Visible=ident True"),
            QStringLiteral("ActiveControl=ident Panel1.Edit1"),
            QStringLiteral("Anchors=other"),
            QStringLiteral("Empty=other"),
            QStringLiteral("Strings=other"),
            QStringLiteral("Items=other"),
            QStringLiteral("Data=other"),
            QStringLiteral("Top=int -1"),
            QStringLiteral("children"),
            QStringLiteral("begin Frame:TFrame"),
            QStringLiteral("children"),
            QStringLiteral("end"),
            QStringLiteral("begin :TNoName"),
            QStringLiteral("Tag=int -2147483648"),
            QStringLiteral("children"),
            QStringLiteral("end"),
            QStringLiteral("end"),
        };
        QCOMPARE(recorder.events, expected);
        QCOMPARE(parseError(text), QStringLiteral("Invalid property value on line 21"));
    }

    void parserErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const auto body = [](const QString &property) {
            return QStringLiteral("object a: T\r\n  ") + property + QStringLiteral("\r\nend\r\n");
        };
        QTest::newRow("empty text") << QString() << QStringLiteral("OBJECT expected on line 1");
        QTest::newRow("not an object") << QStringLiteral("objekt a: T\r\nend") << QStringLiteral("OBJECT expected on line 1");
        QTest::newRow("stray NUL") << QString(QChar(0)) + QStringLiteral("object a: T\r\nend") << QStringLiteral("OBJECT expected on line 1");
        QTest::newRow("no class") << QStringLiteral("object : T\r\nend") << QStringLiteral("Identifier expected on line 1");
        QTest::newRow("no class after colon") << QStringLiteral("object a: 'T'\r\nend")
                                              << QStringLiteral("Identifier expected on line 1");
        QTest::newRow("position not a number") << QStringLiteral("object a: T [x]\r\nend")
                                               << QStringLiteral("Number expected on line 1");
        QTest::newRow("position not closed") << QStringLiteral("object a: T [1\r\nend")
                                             << QStringLiteral("'']'' expected on line 2");
        QTest::newRow("no end") << QStringLiteral("object a: T\r\n  Left = 1\r\n")
                                << QStringLiteral("Identifier expected on line 3");
        QTest::newRow("child without end") << QStringLiteral("object a: T\r\n  object b: T\r\n  end\r\n")
                                           << QStringLiteral("OBJECT expected on line 4");
        QTest::newRow("no equals") << body(QStringLiteral("Left 5")) << QStringLiteral("''='' expected on line 2");
        QTest::newRow("dotted name cut") << body(QStringLiteral("Font. = 1")) << QStringLiteral("Identifier expected on line 2");
        QTest::newRow("no value") << QStringLiteral("object a: T\r\n  Left =") << QStringLiteral("Invalid property value on line 2");
        QTest::newRow("bad value char") << body(QStringLiteral("Left = )")) << QStringLiteral("Invalid property value on line 2");
        QTest::newRow("lone minus") << body(QStringLiteral("Left = -")) << QStringLiteral("Invalid property value on line 2");
        QTest::newRow("lone dollar") << body(QStringLiteral("Left = $")) << QStringLiteral("Invalid property value on line 2");
        // Twenty digits are out of range, while -2147483648 in readsWholeGrammar is accepted.
        QTest::newRow("integer overflow") << body(QStringLiteral("Left = 99999999999999999999"))
                                          << QStringLiteral("Invalid property value on line 2");
        QTest::newRow("unclosed string") << body(QStringLiteral("Text = 'abc")) << QStringLiteral("Invalid string constant on line 2");
        QTest::newRow("string with NUL") << body(QStringLiteral("Text = 'a") + QChar(0) + QStringLiteral("b'"))
                                         << QStringLiteral("Invalid string constant on line 2");
        QTest::newRow("code without digits") << body(QStringLiteral("Text = #")) << QStringLiteral("Invalid string constant on line 2");
        // Codes above one UTF-16 unit are rejected; #55357 and #56832 from the surrogate row are
        // accepted.
        QTest::newRow("code too large") << body(QStringLiteral("Text = #65536")) << QStringLiteral("Invalid string constant on line 2");
        QTest::newRow("plus without string") << body(QStringLiteral("Text = 'a' + 5"))
                                             << QStringLiteral("String expected on line 2");
        QTest::newRow("dangling plus") << body(QStringLiteral("Text = 'a' +")) << QStringLiteral("String expected on line 3");
        QTest::newRow("reference cut") << body(QStringLiteral("Ref = a.")) << QStringLiteral("Identifier expected on line 2");
        QTest::newRow("set without comma") << body(QStringLiteral("S = [a b]")) << QStringLiteral("'','' expected on line 2");
        // Set elements may be identifiers or integers, as "[akLeft, akTop, 3]" shows, but not
        // floats.
        QTest::newRow("set of floats") << body(QStringLiteral("S = [1.5]")) << QStringLiteral("Identifier expected on line 2");
        QTest::newRow("list not closed") << body(QStringLiteral("L = (1 2")) << QStringLiteral("Invalid property value on line 4");
        QTest::newRow("collection without item") << body(QStringLiteral("C = <foo end>"))
                                                 << QStringLiteral("item expected on line 2");
        QTest::newRow("odd binary") << body(QStringLiteral("D = {0A 1}")) << QStringLiteral("Invalid binary value on line 2");
        QTest::newRow("binary not hex") << body(QStringLiteral("D = {zz}")) << QStringLiteral("Invalid binary value on line 2");
        QTest::newRow("binary not closed") << QStringLiteral("object a: T\r\n  D = {00\r\n")
                                           << QStringLiteral("Invalid binary value on line 3");
    }
    void parserErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(parseError(text), message);
    }

    // A hostile text nests without bound: the parser refuses it with an error
    // long before the stack runs out.
    void deepNesting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Far deeper than MaxObjectTextNesting, so a parser without a limit would overflow its
        // stack before it could fail.
        const int depth = 200000;
        QString objects;
        for (int i = 0; i < depth; ++i)
            objects += QStringLiteral("object a: T\n");
        // One object per line, so the first header past the limit is line MaxObjectTextNesting +
        // 1, and that is where the error is reported.
        QTest::newRow("objects") << objects
                                 << QStringLiteral("END expected on line %1").arg(MaxObjectTextNesting + 1);
        QTest::newRow("lists") << QStringLiteral("object a: T\n  L = ") + QString(depth, QLatin1Char('('))
                               << QStringLiteral("Invalid property value on line 2");
        QString collections = QStringLiteral("object a: T\n  C = ");
        // Each repetition nests a collection, an item and a property value, so 20000 repetitions
        // exceed the limit through mixed kinds of nesting.
        for (int i = 0; i < depth / 10; ++i)
            collections += QStringLiteral("<item C = ");
        QTest::newRow("collections") << collections << QStringLiteral("Invalid property value on line 2");
    }
    void deepNesting()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(parseError(text), message);
    }

    // Boundary case: exactly MaxObjectTextNesting objects, root included, must parse. Together
    // with the "objects" row this pins the limit to one exact depth. Bare LF line breaks are
    // accepted here as well.
    void nestingWithinLimitIsRead()
    {
        QString text;
        for (int i = 0; i < MaxObjectTextNesting; ++i)
            text += QStringLiteral("object a: T\n");
        for (int i = 0; i < MaxObjectTextNesting; ++i)
            text += QStringLiteral("end\n");
        QCOMPARE(parseError(text), QStringLiteral("<no error>"));
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestObjectText)
#include "tst_objecttext.moc"
