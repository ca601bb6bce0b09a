#include "formfixture.h"

#include "glowbutton.h"
#include "menuitem.h"
#include "smoothbutton.h"
#include "trayicon.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

// The real error box, modal, with the tray icon and its menu used while it is
// open: the box blocks the main window and nothing else.
namespace {

QMessageBox *openBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// Runs the steps inside the box's own event loop, once the box is up. The
// steps end the box themselves; should one fail, the box is closed all the
// same, so a failing step never leaves the test waiting on it.
void whileBoxOpen(std::function<void(QMessageBox &)> steps)
{
    QTimer::singleShot(0, qApp, [steps = std::move(steps)] {
        const auto closeOnFailure = qScopeGuard([] {
            QMessageBox *box = openBox();
            if (box && QTest::currentTestFailed())
                box->done(QMessageBox::Ok);
        });
        QTRY_VERIFY(openBox());
        steps(*openBox());
    });
}

// A left click on the tray icon, as the platform reports it: through the event loop.
void trayClick(TfVeltrano &form)
{
    QSystemTrayIcon *icon = form.RxTrayIcon1->systemTrayIcon();
    QMetaObject::invokeMethod(
        icon, [icon] { Q_EMIT icon->activated(QSystemTrayIcon::Trigger); }, Qt::QueuedConnection);
}

// A right click on the tray icon: Qt's tray opens the icon's menu at the
// cursor. Then a real click on one of its entries.
void chooseFromTrayMenu(TfVeltrano &form, QAction *entry)
{
    QMenu *menu = form.RxTrayIcon1->popupMenu();
    menu->popup(QPoint(200, 200));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QTRY_VERIFY(!menu->isVisible());
}

// A real click on a control of the main window, delivered to the window as
// the window system delivers it, so that a modal box can block it.
void clickInWindow(TfVeltrano &form, QWidget *control)
{
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, control->mapTo(&form, control->rect().center()));
}

} // namespace

class TestFormErrorBox final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        removeSettings();
        QVERIFY(!openBox());
    }

    void trayWorksWhileBoxIsOpen()
    {
        ConnectedForm f;
        TfVeltrano &form = *f.form;
        Application::setErrorBox({});
        f.server.closeAfterRequests(1);

        bool ran = false;
        whileBoxOpen([&](QMessageBox &box) {
            QCOMPARE(box.text(), QStringLiteral("Connection Closed Gracefully."));
            // The main window is blocked: a click on it reaches nothing.
            clickInWindow(form, form.bRepeat);
            QVERIFY(!form.bRepeat->down());

            // Any other window still takes clicks, as the tray icon's own
            // window does on desktops that embed it.
            QPushButton other(QStringLiteral("elsewhere"));
            other.show();
            QVERIFY(QTest::qWaitForWindowExposed(&other));
            QSignalSpy otherClicked(&other, &QPushButton::clicked);
            QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());
            QCOMPARE(otherClicked.count(), 1);

            // A left click on the tray icon hides the window, the next shows it.
            trayClick(form);
            QTRY_VERIFY(!form.isVisible());
            trayClick(form);
            QTRY_VERIFY(form.isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(&form));

            // The tray menu's entries run.
            chooseFromTrayMenu(form, form.pmRepeat);
            QVERIFY(form.bRepeat->down());
            QVERIFY(form.pmRepeat->checkedState());
            chooseFromTrayMenu(form, form.ShowHide1);
            QVERIFY(!form.isVisible());
            chooseFromTrayMenu(form, form.ShowHide1);
            QVERIFY(form.isVisible());

            // The box is still there, and its OK closes it.
            QCOMPARE(openBox(), &box);
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            ran = true;
        });
        f.server.clearReceived();
        QTest::mouseClick(form.AdvSmoothButton2, Qt::LeftButton);
        QVERIFY(ran);
        QVERIFY(!openBox());
        QCOMPARE(f.server.requests(), QList<QByteArray>({"Command=40045"}));

        // The box gone, the same click reaches the window again.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        clickInWindow(form, form.bRepeat);
        QVERIFY(!form.bRepeat->down());
    }

    // The start-up's box comes before the window is first shown; the tray
    // icon is there already and serves while the box is open. Shown from the
    // tray, the window is blocked as long as the box is open.
    void trayWorksWhileStartUpBoxIsOpen()
    {
        writeSettings(FakeServer::testAddress()); // nobody listens there: refused
        Application::setErrorBox({});

        bool ran = false;
        whileBoxOpen([&](QMessageBox &box) {
            QCOMPARE(box.text(), QStringLiteral("Socket Error # 10061\nConnection refused."));
            QVERIFY(fVeltrano);
            TfVeltrano &form = *fVeltrano;
            QVERIFY(!form.isVisible());

            trayClick(form);
            QTRY_VERIFY(form.isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            clickInWindow(form, form.bRepeat);
            QVERIFY(!form.bRepeat->down());

            chooseFromTrayMenu(form, form.ShowHide1);
            QVERIFY(!form.isVisible());
            chooseFromTrayMenu(form, form.pmShuffle);
            QVERIFY(form.bShuffle->down());

            QCOMPARE(openBox(), &box);
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            ran = true;
        });
        TfVeltrano form;
        QVERIFY(ran);
        QVERIFY(!openBox());
        QVERIFY(!Application::terminated());
    }

    // Exit from the tray menu while a box is open ends the program: the box
    // closes with every event loop, and at start-up the window is never shown.
    void exitWhileBoxIsOpen_data()
    {
        QTest::addColumn<bool>("atStartUp");
        QTest::newRow("box of a request") << false;
        QTest::newRow("box of the start-up") << true;
    }
    void exitWhileBoxIsOpen()
    {
        QFETCH(bool, atStartUp);
        std::unique_ptr<ConnectedForm> running;
        if (!atStartUp) {
            running = std::make_unique<ConnectedForm>();
            running->server.closeAfterRequests(1);
        } else {
            writeSettings(FakeServer::testAddress());
        }
        Application::setErrorBox({});

        bool ran = false;
        whileBoxOpen([&](QMessageBox &) {
            chooseFromTrayMenu(*fVeltrano, fVeltrano->Exit1);
            ran = true;
        });
        std::unique_ptr<TfVeltrano> startUp;
        if (atStartUp)
            startUp = std::make_unique<TfVeltrano>();
        else
            QTest::mouseClick(running->form->AdvSmoothButton2, Qt::LeftButton);
        // The box's loop ended with the others, and the box went with it.
        QVERIFY(ran);
        QVERIFY(!openBox());
        QVERIFY(Application::terminated());
        if (atStartUp)
            QVERIFY(!startUp->isVisible());

        // Exit ended every event loop, and Qt starts no new one (the next
        // box's) until the application's own loop has run, as the program's
        // entry lets it run at the end.
        Application::terminate();
        QCoreApplication::exec();
    }
};

QTEST_MAIN(TestFormErrorBox)
#include "tst_form_errorbox.moc"
