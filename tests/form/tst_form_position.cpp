#include "formfixture.h"

#include "toolbarform.h"
#include "toolbarpager.h"
#include "trayicon.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Where the window opens for a stored position: exactly there while its
// caption bar can be taken hold of on a screen, else the least move that
// brings the caption bar back.
class TestFormPosition final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The rows below are worked out for the headless platform's one screen.
        QCOMPARE(QGuiApplication::screens().size(), 1);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    }

    void cleanup() { removeSettings(); }

    void storedPosition_data()
    {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("shown");
        // The form is 450 x 137; its caption bar's free part is its left 392
        // pixels (the buttons take the rest) by 27.
        const struct
        {
            const char *name;
            QPoint stored;
            QPoint shown;
        } rows[] = {
            {"on the screen", {316, 124}, {316, 124}},
            {"top-left corner", {0, 0}, {0, 0}},
            {"body below the screen's bottom", {100, 700}, {100, 700}},
            {"40 px of the free part left of the screen's edge", {-352, 100}, {-352, 100}},
            {"39 px left", {-353, 100}, {0, 100}},
            {"buttons alone on the screen", {-420, 100}, {0, 100}},
            {"40 px at the right", {760, 100}, {760, 100}},
            {"39 px at the right", {761, 100}, {350, 100}},
            {"10 px of the bar above the top", {100, -17}, {100, -17}},
            {"9 px above the top", {100, -18}, {100, 0}},
            {"10 px of the bar at the bottom", {100, 790}, {100, 790}},
            {"9 px at the bottom", {100, 791}, {100, 773}},
            {"wholly off, bottom right", {3000, 2000}, {350, 773}},
            {"wholly off, top left", {-5000, -5000}, {0, 0}},
            {"wholly off, below", {200, 2000}, {200, 773}},
            {"as far as X11 reaches", {32767, -32767}, {350, 0}},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.stored << row.shown;
    }
    // Through the real settings file: the start-up's load and show, the
    // settings written at the end, and a show from the tray after the file
    // has changed.
    void storedPosition()
    {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, shown);
        ErrorCollector errors;
        FakeServer server;
        QVERIFY(server.listen());
        writeSettings(FakeServer::testAddress(), stored.x(), stored.y());
        {
            TfVeltrano form;
            form.show();
            QCOMPARE(form.pos(), shown);
            QCOMPARE(form.AdvToolBarPager1->mapTo(&form, QPoint(0, 0)), QPoint(0, 0));

            // Hidden, the file changed behind its back, shown again: the
            // show applies the stored position by the same rule.
            form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
            QVERIFY(!form.isVisible());
            writeSettings(FakeServer::testAddress(), stored.x(), stored.y());
            form.move(10, 10);
            form.RxTrayIcon1->handleActivation(QSystemTrayIcon::Trigger);
            QVERIFY(form.isVisible());
            QCOMPARE(form.pos(), shown);
        }
        QVERIFY2(errors.messages.isEmpty(), qPrintable(errors.messages.join(QLatin1Char('|'))));
        // Where the window stood is what the file keeps.
        const QByteArray saved = readSettings();
        QVERIFY2(saved.contains("Line1='  Left = " + QByteArray::number(shown.x()) + "'"), saved.constData());
        QVERIFY2(saved.contains("Line2='  Top = " + QByteArray::number(shown.y()) + "'"), saved.constData());
    }

    // The rule itself, for what the headless platform cannot have: several
    // screens and a panel that takes part of one.
    void reachablePosition_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QPoint>("expected");
        const QRect left(0, 0, 1024, 768);
        const QRect right(1024, 0, 1280, 1024);
        // A 32-pixel panel along the top of the left screen.
        const QRect paneled(0, 32, 1024, 736);
        const QList<QRect> two{left, right};
        QTest::newRow("on the second screen") << two << QPoint(1500, 900) << QPoint(1500, 900);
        QTest::newRow("across both") << two << QPoint(900, 300) << QPoint(900, 300);
        QTest::newRow("below the shorter screen, reachable on neither") << two << QPoint(300, 900)
                                                                         << QPoint(300, 741);
        QTest::newRow("below the shorter screen, nearest is the taller") << two << QPoint(900, 1100)
                                                                          << QPoint(1024, 997);
        QTest::newRow("beyond the right screen") << two << QPoint(2400, 100) << QPoint(1854, 100);
        QTest::newRow("caption bar under the panel") << QList<QRect>{paneled} << QPoint(100, 0) << QPoint(100, 32);
        QTest::newRow("10 px of the bar below the panel") << QList<QRect>{paneled} << QPoint(100, 15)
                                                          << QPoint(100, 15);
        QTest::newRow("screen narrower than the bar") << QList<QRect>{QRect(0, 0, 300, 200)} << QPoint(500, 50)
                                                      << QPoint(0, 50);
        QTest::newRow("no screen at all") << QList<QRect>{} << QPoint(5000, 5000) << QPoint(5000, 5000);
    }
    void reachablePosition()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(QPoint, pos);
        QFETCH(QPoint, expected);
        // The form's caption bar: 450 wide, its free part the left 392.
        QCOMPARE(ToolBarForm::reachablePosition(pos, QRect(0, 0, 450, ToolBarPager::CaptionHeight),
                                                QRect(0, 0, 392, ToolBarPager::CaptionHeight), areas),
                 expected);
    }
};

QTEST_MAIN(TestFormPosition)
#include "tst_form_position.moc"
