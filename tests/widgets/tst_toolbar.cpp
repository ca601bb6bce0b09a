/*
 * Tests ToolBar in two parts. The static displayText() turns a caption's ampersand markup into
 * shown text: each "&&" becomes "&" and a lone "&" is dropped. The widget test checks that the
 * caption sits centred along the bottom edge, below the controls, and that the option indicator is
 * empty until enabled and then lies inside the caption's right half.
 */
#include "toolbar.h"

#include <QTest>

class TestToolBar final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayText_data();
    void displayText();
    void captionAlongTheBottomEdge();
};

void TestToolBar::displayText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");

    QTest::newRow("double ampersand") << "Tracking && Volume" << "Tracking & Volume";
    QTest::newRow("access key") << "E&xit" << "Exit";
    QTest::newRow("plain") << "Winamp Host" << "Winamp Host";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only a double") << "&&" << "&";
    // "&&&x" gives "&x": the first pair yields one "&", then the lone "&" before x is dropped.
    QTest::newRow("double then key") << "&&&x" << "&x";
    QTest::newRow("two doubles") << "a&&&&b" << "a&&b";
    QTest::newRow("key first") << "&Controls" << "Controls";
    // A lone "&" with nothing after it is dropped as well.
    QTest::newRow("trailing single") << "Play&" << "Play";
    QTest::newRow("key then double") << "&a&&b" << "a&b";
}

void TestToolBar::displayText()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    // A static call, so no widget is needed for the text rules.
    QCOMPARE(ToolBar::displayText(caption), shown);
}

void TestToolBar::captionAlongTheBottomEdge()
{
    ToolBar bar;
    bar.setGeometry(3, 3, 181, 73);
    bar.setCaption(QStringLiteral("Tracking && Volume"));
    // caption() returns the raw markup; only the displayed text is converted.
    QCOMPARE(bar.caption(), QStringLiteral("Tracking && Volume"));

    const QRect caption = bar.captionRect();
    // With height 73, bottom() must be 71: one pixel above the last row, because QRect::bottom()
    // is top + height - 1.
    QCOMPARE(caption.bottom(), bar.height() - 2);
    QCOMPARE(caption.center().x(), bar.rect().center().x());
    // Controls placed at 2,27 with height 25 (the lower jog wheel) stay clear of it.
    QVERIFY(caption.top() >= 27 + 25);

    // No indicator rectangle exists until setShowOptionIndicator(true).
    QVERIFY(bar.optionIndicatorRect().isNull());
    bar.setShowOptionIndicator(true);
    const QRect indicator = bar.optionIndicatorRect();
    QVERIFY(caption.contains(indicator));
    QVERIFY(indicator.right() > caption.center().x());
}

QTEST_MAIN(TestToolBar)
#include "tst_toolbar.moc"
