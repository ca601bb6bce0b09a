/*
 * Checks the credits link label and the app icon. HtmlLabel is given a link with Credits::linkUrl,
 * and a stub opener records which addresses a click would open, so the tests can check that only
 * the label's own URL reaches it. The link must point at a readme beside the program, including
 * for a folder name that is not UTF-8, and link text must be escaped rather than rendered. The
 * icon test draws each size and checks its pixels.
 */
#include "appicon.h"
#include "labels.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestLabels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linkOpensOnlyItsOwnAddress_data();
    void linkOpensOnlyItsOwnAddress();
    void creditsLinkOpensTheReadmeBesideTheProgram();
    void creditsLinkKeepsAFolderNameThatIsNotUtf8();
    void linkTextIsNotMarkup();
    void iconHasAllSizes();
};

namespace {
// The credits link of the program built beside this test.
QUrl creditsUrl()
{
    // The folder comes from a compile-time macro, passed as raw bytes.
    return Credits::linkUrl(QByteArrayLiteral(VELTRANO_PROGRAM_DIR));
}
} // namespace

void TestLabels::linkOpensOnlyItsOwnAddress_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    // Only the label's own URL, as a string, may reach the opener; every other row, including the
    // empty one, must be refused.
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
    // The stub records the request and reports success, so nothing outside the test is opened.
    label.setUrlOpener([&](const QUrl &url) {
        asked.append(url);
        return true;
    });
    // Emitting the signal directly simulates a click without showing the label.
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
    // Only the first line is compared, after trimming the line ending.
    QCOMPARE(readme.readLine().trimmed(), QByteArray("# Veltrano"));
}

// A program in a folder named in Latin-1: the address names that folder byte
// for byte, and a click hands the opener exactly that address.
void TestLabels::creditsLinkKeepsAFolderNameThatIsNotUtf8()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Built as bytes, not QString, so the path keeps its raw final byte unchanged.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xE9";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QByteArray readme = folder + "/README.md";
    // QTemporaryDir names its files as text and cannot remove these.
    const auto removeFolder = qScopeGuard([&] {
        ::unlink(readme.constData());
        ::rmdir(folder.constData());
    });
    // O_EXCL makes sure a new file is created, not an existing one reused.
    const int fd = ::open(readme.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    // 11 is the byte length of the heading written.
    QCOMPARE(::write(fd, "# Veltrano\n", 11), ssize_t(11));
    ::close(fd);

    const QUrl url = Credits::linkUrl(folder);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("file"));
    QVERIFY(url.toEncoded().endsWith("/caf%E9/README.md"));
    // Decoding the fully encoded path back to bytes must give exactly the file just written.
    const QByteArray named = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    QCOMPARE(named, readme);
    QVERIFY(::access(named.constData(), R_OK) == 0);

    HtmlLabel label;
    label.setLink(Credits::linkText(), url);
    QList<QUrl> asked;
    label.setUrlOpener([&](const QUrl &opened) {
        asked.append(opened);
        return true;
    });
    // What the label's own anchor carries.
    Q_EMIT label.linkActivated(url.toString(QUrl::FullyEncoded));
    QCOMPARE(asked.size(), 1);
    // Encoded forms are compared, so the raw byte must come through unchanged.
    QCOMPARE(asked.first().toEncoded(), url.toEncoded());
}

void TestLabels::linkTextIsNotMarkup()
{
    const QString html = HtmlLabel::linkHtml(QStringLiteral("<b>A & B</b>"), QUrl(QStringLiteral("https://example.org/?a=1&b=\"2\"")));
    QVERIFY(html.contains(QLatin1String("&lt;b&gt;A &amp; B&lt;/b&gt;")));
    // The raw quote must not appear in the output, since it could end the href attribute early.
    QVERIFY(!html.contains(QLatin1String("\"2\"")));
    // The ampersand in the query is escaped as &amp; inside the attribute.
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
        // A corner alpha below 255 shows the drawn emblem does not fill the whole square.
        QVERIFY(qAlpha(image.pixel(0, 0)) < 255);
    }
}

QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
