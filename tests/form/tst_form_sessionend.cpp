#include "formfixture.h"

#include "menuitem.h"
#include "smoothbutton.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// A settings file that cannot be written, closed by the user and ended with
// the session. Once the session has ended it stays ended, so the user's
// closes run first and the session's end last, in a process of its own.
namespace {

// What a settings file beginning with a UTF-16 byte order mark holds: the
// program reads nothing from it and never writes it.
const QByteArray Utf16Settings = QByteArrayLiteral("\xFF\xFE[\0T\0f\0V\0e\0l\0t\0r\0a\0n\0o\0]\0\r\0\n\0");

QString writeError()
{
    return QStringLiteral("Unable to write to ") + settingsPath() + QLatin1Char('.');
}

QMessageBox *openBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// What this process writes to standard error while it lives.
class StandardErrorCapture final
{
public:
    StandardErrorCapture()
    {
        if (!m_file.open())
            qFatal("cannot open a file for standard error");
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }
    Q_DISABLE_COPY_MOVE(StandardErrorCapture)

    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestFormSessionEnd final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        removeSettings();
        // A close asks the loop to end; let that request be used up here.
        Application::terminate();
        QCoreApplication::exec();
    }

    // A close that the user asks for shows each failed save in the box: the
    // close query's, the destroy hook's after a close, FormDestroy's.
    void userCloseShowsTheBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("boxes");
        QTest::newRow("close button") << QStringLiteral("button") << 3;
        QTest::newRow("Close on the window's menu") << QStringLiteral("menu") << 3;
        QTest::newRow("the window system's close (Alt+F4)") << QStringLiteral("window") << 3;
        QTest::newRow("Exit on the tray menu") << QStringLiteral("exit") << 2;
    }
    void userCloseShowsTheBox()
    {
        QFETCH(QString, how);
        QFETCH(int, boxes);
        writeRawSettings(Utf16Settings);
        ErrorCollector errors;
        auto form = std::make_unique<TfVeltrano>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        errors.takeAll(); // the start-up's, with no host to connect to

        if (how == QLatin1String("button")) {
            QTest::mouseClick(form->AdvToolBarPager1, Qt::LeftButton, {},
                              form->AdvToolBarPager1->captionButtonRect(ToolBarPager::cbClose).center());
        } else if (how == QLatin1String("menu")) {
            QAction *close = nullptr;
            for (QAction *action : form->AdvToolBarPager1->systemMenu()->actions()) {
                if (action->text().remove(QLatin1Char('&')) == QLatin1String("Close"))
                    close = action;
            }
            QVERIFY(close);
            close->trigger();
        } else if (how == QLatin1String("window")) {
            // What a window manager's close (Alt+F4 or its button) sends.
            QVERIFY(form->windowHandle()->close() || form->isVisible());
        } else {
            form->Exit1->trigger();
        }
        form.reset();

        QCOMPARE(errors.messages, QStringList(boxes, writeError()));
        QCOMPARE(readSettings(), Utf16Settings);
        QCOMPARE(Application::exitCode(), 0);
    }

    // The session ends while a request's box is open: the box closes, the
    // saves on the way out fail on standard error, and no further box opens.
    void sessionEndClosesTheBoxAndReportsOnStandardError()
    {
        writeRawSettings(Utf16Settings);
        FakeServer server;
        QVERIFY(server.listen());
        ErrorCollector startUp;
        auto form = std::make_unique<TfVeltrano>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        startUp.takeAll();
        form->leHost->setText(FakeServer::testAddress());
        clickConnect(*form);
        QCOMPARE(form->bConnect->caption(), QStringLiteral("Disconnect"));
        QVERIFY2(startUp.messages.isEmpty(), qPrintable(startUp.messages.join(QLatin1Char('|'))));

        // As the program's entry binds it.
        Application::installSessionEndHandler([] {
            if (fVeltrano)
                fVeltrano->close();
        });
        server.closeAfterRequests(1);
        Application::setErrorBox({});
        StandardErrorCapture standardError;
        QStringList late; // what would have opened a box after the signal
        bool ended = false;
        QTimer::singleShot(0, qApp, [&] {
            const auto closeOnFailure = qScopeGuard([] {
                if (QMessageBox *box = openBox(); box && QTest::currentTestFailed())
                    box->done(QMessageBox::Ok);
            });
            QTRY_VERIFY(openBox());
            Application::setErrorBox([&](const QString &, const QString &text) { late.append(text); });
            ::kill(::getpid(), SIGTERM);
            ended = true;
        });
        QTest::mouseClick(form->AdvSmoothButton2, Qt::LeftButton); // Play: the server hangs up
        QVERIFY(ended);
        QVERIFY(!openBox());
        QVERIFY(Application::terminated());
        QVERIFY(Application::sessionEnding());
        form.reset();

        const QByteArray text = standardError.text();
        const QByteArray line = (Application::title() + QStringLiteral(": ") + writeError()).toLocal8Bit() + '\n';
        // The close query, the destroy hook after it and FormDestroy.
        QVERIFY2(text.count(line) == 3, text.constData());
        QVERIFY2(late.isEmpty(), qPrintable(late.join(QLatin1Char('|'))));
        QCOMPARE(readSettings(), Utf16Settings);
        QCOMPARE(Application::exitCode(), 1);
    }
};

QTEST_MAIN(TestFormSessionEnd)
#include "tst_form_sessionend.moc"
