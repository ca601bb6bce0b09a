#include "appicon.h"
#include "labels.h"

#include <QFile>
#include <QTest>

class TestLabels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linkOpensOnlyItsOwnAddress_data();
    void linkOpensOnlyItsOwnAddress();
    void creditsLinkOpensTheReadmeBesideTheProgram();
    void linkTextIsNotMarkup();
    void iconHasAllSizes();
};

namespace {
// The credits link of the program built beside this test.
QUrl creditsUrl()
{
    return Credits::linkUrl(QStringLiteral(VELTRANO_PROGRAM_DIR));
}
} // namespace

void TestLabels::linkOpensOnlyItsOwnAddress_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("its own") << creditsUrl().toString() << true;
    QTest::newRow("another web address") << "http://example.org/" << false;
    QTest::newRow("another file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("relative") << "veltrano" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLabels::linkOpensOnlyItsOwnAddress()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);

    HtmlLabel label;
    label.setLink(Credits::linkText(), creditsUrl());
    QList<QUrl> asked;
    label.setUrlOpener([&](const QUrl &url) {
        asked.append(url);
        return true;
    });
    Q_EMIT label.linkActivated(link);
    QCOMPARE(asked.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(asked.first(), QUrl(link));
}

// The build puts the README beside the program, where the link points.
void TestLabels::creditsLinkOpensTheReadmeBesideTheProgram()
{
    const QUrl url = creditsUrl();
    QVERIFY(url.isLocalFile());
    QFile readme(url.toLocalFile());
    QVERIFY2(readme.open(QIODevice::ReadOnly), qPrintable(url.toString()));
    QCOMPARE(readme.readLine().trimmed(), QByteArray("# Veltrano"));
}

void TestLabels::linkTextIsNotMarkup()
{
    const QString html = HtmlLabel::linkHtml(QStringLiteral("<b>A & B</b>"), QUrl(QStringLiteral("https://example.org/?a=1&b=\"2\"")));
    QVERIFY(html.contains(QLatin1String("&lt;b&gt;A &amp; B&lt;/b&gt;")));
    QVERIFY(!html.contains(QLatin1String("\"2\"")));
    QVERIFY(html.startsWith(QLatin1String("<a href=\"https://example.org/?a=1&amp;b=")));
}

void TestLabels::iconHasAllSizes()
{
    const QIcon icon = veltranoIcon();
    QList<QSize> sizes = icon.availableSizes();
    for (int s : {16, 24, 32, 48}) {
        QVERIFY2(sizes.contains(QSize(s, s)), qPrintable(QString::number(s)));
        const QImage image = icon.pixmap(s, s).toImage();
        QCOMPARE(image.size(), QSize(s, s));
        // A drawn emblem: opaque in the middle, see-through in the corner.
        QCOMPARE(qAlpha(image.pixel(s / 2, s / 2)), 255);
        QVERIFY(qAlpha(image.pixel(0, 0)) < 255);
    }
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
