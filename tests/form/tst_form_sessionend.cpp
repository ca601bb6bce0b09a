#include "formfixture.h"

#include "menuitem.h"
#include "smoothbutton.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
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

    // The same close with the real modal box: the box that a failed save
    // opens inside the window's close must not hand that close to the
    // settings storage a second time, which would save and fail again.
    void userCloseShowsOneRealBoxPerFailedSave()
    {
        writeRawSettings(Utf16Settings);
        std::unique_ptr<TfVeltrano> form;
        {
            ErrorCollector startUp; // no host to connect to
            form = std::make_unique<TfVeltrano>();
        }
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        Application::setErrorBox({});
        const auto restore = qScopeGuard([] { Application::setErrorBox({}); });
        QStringList shown;
        QTimer answer; // runs within each box's own loop and answers it
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QMessageBox *box = openBox()) {
                shown.append(box->text());
                box->done(QMessageBox::Ok);
            }
        });
        answer.start();

        QTest::mouseClick(form->AdvToolBarPager1, Qt::LeftButton, {},
                          form->AdvToolBarPager1->captionButtonRect(ToolBarPager::cbClose).center());
        QCOMPARE(shown, QStringList(writeError()));
        answer.stop();
        form.reset();
        QCOMPARE(readSettings(), Utf16Settings);
    }

    // The session ends while a box is open: the box closes and the program
    // ends; the saves on the way out fail on standard error, and no further
    // box opens. The session's end lasts for the rest of the process, so each
    // row runs in a process of its own: this test program, asked for the row.
    void sessionEndWithABoxOpen_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("failedSaves"); // on standard error
        // The close query's save, the destroy hook's (nothing saved since the
        // load), FormDestroy's.
        QTest::newRow("a request's box") << QStringLiteral("request") << 3;
        // The close that opened the box is under way: only the destroy's saves follow.
        QTest::newRow("the box of the user's close") << QStringLiteral("close") << 2;
        QTest::newRow("the start-up's box") << QStringLiteral("start-up") << 3;
    }
    void sessionEndWithABoxOpen()
    {
        QFETCH(QString, box);
        QFETCH(int, failedSaves);
        if (qEnvironmentVariableIsEmpty("VELTRANO_SESSION_END_ROW")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELTRANO_SESSION_END_ROW"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("sessionEndWithABoxOpen:") + QString::fromUtf8(QTest::currentDataTag())});
            // The bound only catches a hang: a box that nobody closes.
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestFormSessionEnd::sessionEndWithABoxOpen("), output.constData());
            return;
        }

        writeRawSettings(Utf16Settings);
        FakeServer server;
        QVERIFY(server.listen());
        // As the program's entry binds it.
        Application::installSessionEndHandler([] {
            if (fVeltrano)
                fVeltrano->close();
        });
        Application::setErrorBox({});
        StandardErrorCapture standardError;
        QStringList late; // what would have opened a box after the signal
        bool ended = false;
        // Armed just before the step that opens the box: the signal comes from
        // within the box's own loop, once the box is up.
        const auto endTheSessionInTheBox = [&] {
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
        };

        std::unique_ptr<TfVeltrano> form;
        if (box == QLatin1String("start-up")) {
            endTheSessionInTheBox();
            form = std::make_unique<TfVeltrano>(); // no host to connect to
        } else {
            {
                ErrorCollector startUp;
                form = std::make_unique<TfVeltrano>();
            }
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            if (box == QLatin1String("request")) {
                form->leHost->setText(FakeServer::testAddress());
                {
                    ErrorCollector connecting;
                    clickConnect(*form);
                    QVERIFY2(connecting.messages.isEmpty(), qPrintable(connecting.messages.join(QLatin1Char('|'))));
                }
                server.closeAfterRequests(1);
                endTheSessionInTheBox();
                QTest::mouseClick(form->AdvSmoothButton2, Qt::LeftButton); // Play: the server hangs up
            } else {
                endTheSessionInTheBox();
                form->close(); // its save fails
            }
        }
        QVERIFY(ended);
        QVERIFY(!openBox());
        QVERIFY(Application::terminated());
        QVERIFY(Application::sessionEnding());
        form.reset();

        const QByteArray text = standardError.text();
        const QByteArray line = (Application::title() + QStringLiteral(": ") + writeError()).toLocal8Bit() + '\n';
        QVERIFY2(text.count(line) == failedSaves, text.constData());
        QVERIFY2(late.isEmpty(), qPrintable(late.join(QLatin1Char('|'))));
        QCOMPARE(readSettings(), Utf16Settings);
        QCOMPARE(Application::exitCode(), 1);
    }
};

QTEST_MAIN(TestFormSessionEnd)
#include "tst_form_sessionend.moc"
