#include "Main.h"

#include "appicon.h"
#include "application.h"
#include "convert.h"
#include "glowbutton.h"
#include "labels.h"
#include "menuitem.h"
#include "officestyle.h"
#include "propstorage.h"
#include "smoothbutton.h"
#include "tcpclient.h"
#include "toolbar.h"
#include "toolbarpage.h"
#include "toolbarpager.h"
#include "trayicon.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <cmath>
#include <limits>

TfVeltrano *fVeltrano = nullptr;

namespace {

// Player commands: operations without a value.
constexpr int cmdPrevious = 40044;
constexpr int cmdPlay = 40045;
constexpr int cmdPause = 40046;
constexpr int cmdStop = 40047;
constexpr int cmdNext = 40048;
constexpr int cmdTrackBackward = 40144;
constexpr int cmdTrackForward = 40148;
constexpr int cmdToggleRepeat = 40022;
constexpr int cmdToggleShuffle = 40023;

// Player queries: each carries a value.
constexpr int queryVolume = 122;
constexpr int queryRepeat = 251;
constexpr int queryShuffle = 250;
constexpr int volumeAsk = -666;

constexpr int serverPort = 2266;
constexpr int connectTimeoutMs = 100;
// A silent server must not freeze the window for ever.
constexpr int replyTimeoutMs = 5000;

// Every signal-to-handler binding goes through the one exception boundary.
template<typename Sender, typename Signal, typename Handler>
void bind(Sender *sender, Signal signal, QObject *context, Handler handler)
{
    QObject::connect(sender, signal, context, [handler = std::move(handler)] { Application::guard(handler); });
}

QAction *makeAction(QObject *list, const char *name, const QString &caption, const QString &category)
{
    auto *action = new QAction(caption, list);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", category);
    return action;
}

MenuItem *makeEntry(QMenu *menu, const char *name, QAction *action)
{
    auto *entry = new MenuItem(menu);
    entry->setObjectName(QLatin1String(name));
    if (action)
        entry->setLinkedAction(action);
    else
        entry->setSeparator(true);
    menu->addAction(entry);
    return entry;
}

ToolBar *makeToolBar(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *bar = new ToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setCaption(caption);
    bar->setGeometry(geometry);
    return bar;
}

SmoothButton *makeSmoothButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry,
                               QAction *action, const QColor &bevel)
{
    auto *button = new SmoothButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setCaption(caption);
    button->setColor(QColor(218, 234, 253));
    if (bevel.isValid())
        button->setBevelColor(bevel);
    button->setAction(action);
    return button;
}

JogWheel *makeJogWheel(QWidget *parent, const char *name, const QString &hint, const QRect &geometry)
{
    auto *wheel = new JogWheel(parent);
    wheel->setObjectName(QLatin1String(name));
    wheel->setGeometry(geometry);
    wheel->setMaximumSize(175, 25);
    wheel->setToolTip(hint);
    wheel->setCursor(Qt::PointingHandCursor);
    wheel->setGripSpacing(15);
    wheel->setGripSize(10);
    wheel->setModeChangeDelay(2);
    wheel->setAnimationFactor(1);
    return wheel;
}

} // namespace

TfVeltrano::TfVeltrano(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    fVeltrano = this;
    createComponents();

    // Loading completed: the tray icon appears and the storage hooks the window.
    RxTrayIcon1->setActive(true);
    PropStorageEh1->attachHooks();

    Application::guard([this] { FormCreate(this); });
}

// The form definition: every component in creation order, with its settings
// and its event bindings, and nothing else.
void TfVeltrano::createComponents()
{
    setObjectName(QStringLiteral("fVeltrano"));
    setWindowTitle(QStringLiteral("Veltrano"));
    setWindowIcon(veltranoIcon());
    setGeometry(316, 124, 450, 137);

    AdvToolBarPager1 = new ToolBarPager(this);
    AdvToolBarPager1->setObjectName(QStringLiteral("AdvToolBarPager1"));
    AdvToolBarPager1->setGeometry(0, 0, 450, 137);
    AdvToolBarPager1->setCaption(QStringLiteral("Veltrano"));
    AdvToolBarPager1->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvToolBarPager"));

    Controls = new ToolBarPage(AdvToolBarPager1);
    Controls->setObjectName(QStringLiteral("Controls"));
    Controls->setCaption(QStringLiteral("Controls"));
    AdvToolBarPager1->addPage(Controls);

    AdvToolBar2 = makeToolBar(Controls, "AdvToolBar2", QStringLiteral("Tracking && Volume"), QRect(3, 3, 181, 73));
    JogVolume = makeJogWheel(AdvToolBar2, "JogVolume", QStringLiteral("Volume"), QRect(2, 27, 175, 25));
    JogVolume->setStep(1);
    JogVolume->setApperture(100);
    JogVolume->setModes({JogWheel::wmContinuous, JogWheel::wmCue});
    JogVolume->setMode(JogWheel::wmCue);
    JogVolume->setModeColors(JogWheel::wmCue, QColor(), QColor(Qt::green));
    JogTracking = makeJogWheel(AdvToolBar2, "JogTracking", QStringLiteral("Tracking"), QRect(2, 2, 175, 25));
    JogTracking->setStep(0.5);
    JogTracking->setApperture(50);
    JogTracking->setModes({JogWheel::wmContinuous, JogWheel::wmCue, JogWheel::wmAutoCue});
    JogTracking->setMode(JogWheel::wmAutoCue);
    JogTracking->setModeColors(JogWheel::wmCue, QColor(0, 128, 0), QColor(Qt::green));
    JogTracking->setModeColors(JogWheel::wmAutoCue, QColor(128, 0, 0), QColor(Qt::yellow));
    // The volume wheel comes first in the keyboard order.
    setTabOrder(JogVolume, JogTracking);

    AdvToolBar3 = makeToolBar(Controls, "AdvToolBar3", QStringLiteral("Controls"), QRect(187, 3, 182, 73));
    AdvToolBar4 = makeToolBar(Controls, "AdvToolBar4", QStringLiteral("Playlist"), QRect(372, 3, 65, 73));
    bRepeat = new GlowButton(AdvToolBar4);
    bRepeat->setObjectName(QStringLiteral("bRepeat"));
    bRepeat->setGeometry(2, 2, 59, 27);
    bRepeat->setCaption(QStringLiteral("Repeat"));
    bRepeat->setButtonStyle(GlowButton::bsCheck);
    bShuffle = new GlowButton(AdvToolBar4);
    bShuffle->setObjectName(QStringLiteral("bShuffle"));
    bShuffle->setGeometry(2, 29, 59, 27);
    bShuffle->setCaption(QStringLiteral("Shuffle"));
    bShuffle->setButtonStyle(GlowButton::bsCheck);

    AdvToolBarPager12 = new ToolBarPage(AdvToolBarPager1);
    AdvToolBarPager12->setObjectName(QStringLiteral("AdvToolBarPager12"));
    AdvToolBarPager12->setCaption(QStringLiteral("Settings"));
    AdvToolBarPager12->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvPage"));
    AdvToolBarPager1->addPage(AdvToolBarPager12);

    AdvToolBar1 = makeToolBar(AdvToolBarPager12, "AdvToolBar1", QStringLiteral("Winamp Host"), QRect(3, 3, 122, 73));
    AdvToolBar1->setShowOptionIndicator(true);
    AdvToolBar1->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvToolBar"));
    leHost = new QLineEdit(AdvToolBar1);
    leHost->setObjectName(QStringLiteral("leHost"));
    leHost->setGeometry(5, 4, 111, 21);
    leHost->setToolTip(QStringLiteral("Host name or IP"));
    leHost->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvEdit"));
    bConnect = new GlowButton(AdvToolBar1);
    bConnect->setObjectName(QStringLiteral("bConnect"));
    bConnect->setGeometry(4, 27, 113, 26);
    bConnect->setCaption(QStringLiteral("Connect"));

    AdvToolBar5 = makeToolBar(AdvToolBarPager12, "AdvToolBar5", QStringLiteral("Creator"), QRect(128, 3, 285, 73));
    GradientLabel1 = new GradientLabel(AdvToolBar5);
    GradientLabel1->setObjectName(QStringLiteral("GradientLabel1"));
    GradientLabel1->setGeometry(8, 4, 273, 33);
    GradientLabel1->setText(Credits::line());
    GradientLabel1->setHint(Credits::lineHint());
    HTMLabel1 = new HtmlLabel(AdvToolBar5);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->setGeometry(72, 40, 133, 17);
    HTMLabel1->setLink(Credits::linkText(), Credits::linkUrl());
    HTMLabel1->setHint(Credits::linkHint());

    AdvToolBarPager1->setActivePage(Controls);
    // Hints stay up for two and a half seconds, whatever their length.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!w->toolTip().isEmpty())
            w->setToolTipDuration(2500);
    }

    IdTCPClient = new TcpClient;
    IdTCPClient->setReadTimeout(replyTimeoutMs);

    IniPropStorageManEh1 = new IniPropStorageMan(this);
    IniPropStorageManEh1->setObjectName(QStringLiteral("IniPropStorageManEh1"));
    PropStorageEh1 = new PropStorage(this, IniPropStorageManEh1,
                                     {QStringLiteral("<P>.Left"), QStringLiteral("<P>.Top"),
                                      QStringLiteral("AdvToolBarPager1.AdvToolBarPager12.AdvToolBar1.leHost.<P>.Text")},
                                     this);
    PropStorageEh1->setObjectName(QStringLiteral("PropStorageEh1"));

    AdvToolBarOfficeStyler1 = new OfficeStyler(this);
    AdvToolBarOfficeStyler1->setObjectName(QStringLiteral("AdvToolBarOfficeStyler1"));

    RxTrayIcon1 = new TrayIcon(this);
    RxTrayIcon1->setObjectName(QStringLiteral("RxTrayIcon1"));
    RxTrayIcon1->setHint(QStringLiteral("Veltrano"));
    RxTrayIcon1->setIcon(veltranoIcon());

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    aPlay = makeAction(ActionList1, "aPlay", QStringLiteral("Play"), QStringLiteral("Player"));
    aPause = makeAction(ActionList1, "aPause", QStringLiteral("Pause"), QStringLiteral("Player"));
    aStop = makeAction(ActionList1, "aStop", QStringLiteral("Stop"), QStringLiteral("Player"));
    aPrevoius = makeAction(ActionList1, "aPrevoius", QStringLiteral("Prevoius"), QStringLiteral("Player"));
    aNext = makeAction(ActionList1, "aNext", QStringLiteral("Next"), QStringLiteral("Player"));
    aShowHide = makeAction(ActionList1, "aShowHide", QStringLiteral("Show/Hide"), QStringLiteral("App"));
    aRepeat = makeAction(ActionList1, "aRepeat", QStringLiteral("Repeat"), QStringLiteral("Song"));
    aShuffle = makeAction(ActionList1, "aShuffle", QStringLiteral("Shuffle"), QStringLiteral("Song"));
    aExit = makeAction(ActionList1, "aExit", QStringLiteral("E&xit"), QStringLiteral("App"));

    TrayPopupMenu = new QMenu(this);
    TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    Play1 = makeEntry(TrayPopupMenu, "Play1", aPlay);
    PAuse1 = makeEntry(TrayPopupMenu, "PAuse1", aPause);
    Stop1 = makeEntry(TrayPopupMenu, "Stop1", aStop);
    Previous1 = makeEntry(TrayPopupMenu, "Previous1", aPrevoius);
    Next1 = makeEntry(TrayPopupMenu, "Next1", aNext);
    N1 = makeEntry(TrayPopupMenu, "N1", nullptr);
    pmRepeat = makeEntry(TrayPopupMenu, "pmRepeat", aRepeat);
    pmShuffle = makeEntry(TrayPopupMenu, "pmShuffle", aShuffle);
    N2 = makeEntry(TrayPopupMenu, "N2", nullptr);
    ShowHide1 = makeEntry(TrayPopupMenu, "ShowHide1", aShowHide);
    Exit1 = makeEntry(TrayPopupMenu, "Exit1", aExit);
    RxTrayIcon1->setPopupMenu(TrayPopupMenu);

    AdvSmoothButton1 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton1", QStringLiteral("Previous"),
                                        QRect(6, 28, 87, 25), aPrevoius, QColor());
    AdvSmoothButton2 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton2", QStringLiteral("Play"),
                                        QRect(5, 2, 57, 25), aPlay, QColor(Qt::green));
    AdvSmoothButton3 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton3", QStringLiteral("Pause"),
                                        QRect(65, 2, 53, 24), aPause, QColor(Qt::yellow));
    AdvSmoothButton4 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton4", QStringLiteral("Stop"),
                                        QRect(119, 1, 57, 25), aStop, QColor(Qt::red));
    AdvSmoothButton5 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton5", QStringLiteral("Next"),
                                        QRect(96, 27, 81, 25), aNext, QColor());

    // Event bindings.
    bind(AdvToolBarPager1, &ToolBarPager::minButtonClicked, this,
         [this] { AdvToolBarPager1MinButtonClick(AdvToolBarPager1); });
    JogVolume->OnValueChanged = [this](JogWheel *sender, double value, JogWheel::Mode mode) {
        JogVolumeValueChanged(sender, value, mode);
    };
    JogTracking->OnValueChanged = [this](JogWheel *sender, double value, JogWheel::Mode mode) {
        JogTrackingValueChanged(sender, value, mode);
    };
    bind(bRepeat, &GlowButton::clicked, this, [this] { aRepeatExecute(bRepeat); });
    bind(bShuffle, &GlowButton::clicked, this, [this] { aShuffleExecute(bShuffle); });
    bind(bConnect, &GlowButton::clicked, this, [this] { bConnectClick(bConnect); });
    IdTCPClient->onConnected = [this] { IdTCPClientConnected(nullptr); };
    IdTCPClient->onDisconnected = [this] { IdTCPClientDisconnected(nullptr); };
    bind(RxTrayIcon1, &TrayIcon::click, this, [this] { RxTrayIcon1Click(RxTrayIcon1); });
    bind(aPlay, &QAction::triggered, this, [this] { aPlayExecute(aPlay); });
    bind(aPause, &QAction::triggered, this, [this] { aPauseExecute(aPause); });
    bind(aStop, &QAction::triggered, this, [this] { aStopExecute(aStop); });
    bind(aPrevoius, &QAction::triggered, this, [this] { aPrevoiusExecute(aPrevoius); });
    bind(aNext, &QAction::triggered, this, [this] { aNextExecute(aNext); });
    bind(aShowHide, &QAction::triggered, this, [this] { aShowHideExecute(aShowHide); });
    bind(aRepeat, &QAction::triggered, this, [this] { aRepeatExecute(aRepeat); });
    bind(aShuffle, &QAction::triggered, this, [this] { aShuffleExecute(aShuffle); });
    bind(aExit, &QAction::triggered, this, [this] { aExitExecute(aExit); });
}

TfVeltrano::~TfVeltrano()
{
    hide();
    Application::guard([this] { PropStorageEh1->destroyHook(); });
    Application::guard([this] { FormDestroy(this); });

    // Controls first, then the non-visual components in reverse creation order.
    delete AdvToolBarPager1;
    AdvToolBarPager1 = nullptr;
    delete ActionList1;
    ActionList1 = nullptr;
    delete TrayPopupMenu;
    TrayPopupMenu = nullptr;
    delete RxTrayIcon1;
    RxTrayIcon1 = nullptr;
    delete AdvToolBarOfficeStyler1;
    AdvToolBarOfficeStyler1 = nullptr;
    delete IniPropStorageManEh1;
    IniPropStorageManEh1 = nullptr;
    PropStorageEh1->detachHooks();
    delete PropStorageEh1;
    PropStorageEh1 = nullptr;
    // Closes an open socket quietly: the window is gone, nobody is left to tell.
    IdTCPClient->onConnected = nullptr;
    IdTCPClient->onDisconnected = nullptr;
    delete IdTCPClient;
    IdTCPClient = nullptr;
    if (fVeltrano == this)
        fVeltrano = nullptr;
}

void TfVeltrano::FormCreate(QObject *)
{
    IniPropStorageManEh1->setIniFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/Veltrano.ini"));
    // The port is set before the settings load, so that a settings file that
    // cannot be read does not leave the Connect button dialling port 0.
    IdTCPClient->setPort(serverPort);
    PropStorageEh1->LoadProps();
    IdTCPClient->setHost(leHost->text());
    bConnectClick(this);
}

void TfVeltrano::FormDestroy(QObject *)
{
    PropStorageEh1->SaveProps();
}

void TfVeltrano::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program; the shut-down hides it.
    event->ignore();
    Application::terminate();
}

void TfVeltrano::keyPressEvent(QKeyEvent *event)
{
    // The arrow keys alone, which the wheels leave to the window, move the
    // keyboard focus to the other wheel.
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QWidget *focus = focusWidget();
    if (arrow && alone && (focus == JogVolume || focus == JogTracking)) {
        const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
        (focus == JogVolume ? JogTracking : JogVolume)->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfVeltrano::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (AdvToolBarPager1)
        AdvToolBarPager1->resize(width(), AdvToolBarPager1->height());
}

// --- Command link ---------------------------------------------------------

void TfVeltrano::SendPlayerCommand(int command)
{
    if (!IdTCPClient->connected())
        return;
    IdTCPClient->sendCmd("Command=" + QByteArray::number(command));
}

QByteArray TfVeltrano::SendPlayerQuery(int query, int value)
{
    // The value goes first on the wire although the query comes first here.
    if (IdTCPClient->connected())
        IdTCPClient->sendCmd("CommandUser=" + QByteArray::number(value) + ',' + QByteArray::number(query));
    return IdTCPClient->textCode();
}

// --- Connection -----------------------------------------------------------

void TfVeltrano::bConnectClick(QObject *)
{
    // Decide on the real state of the connection, never on the caption.
    if (IdTCPClient->connected()) {
        IdTCPClient->disconnect();
    } else {
        IdTCPClient->setHost(leHost->text());
        IdTCPClient->connect(connectTimeoutMs);
    }
}

void TfVeltrano::IdTCPClientConnected(QObject *)
{
    bConnect->setCaption(QStringLiteral("Disconnect"));
    RefreshPlayerState();
}

void TfVeltrano::IdTCPClientDisconnected(QObject *)
{
    bConnect->setCaption(QStringLiteral("Connect"));
}

// --- Player state ---------------------------------------------------------

double TfVeltrano::volumeToWheelValue(int volume, int width, int apperture)
{
    // The product stays an integer; the division and the half width are
    // worked in extended precision and rounded once to double.
    const auto product = static_cast<std::int64_t>(volume) * width * apperture;
    const long double value = static_cast<long double>(static_cast<std::int32_t>(product)) / 25500.0L
                              - static_cast<long double>(width) / 2.0L;
    return static_cast<double>(value);
}

int TfVeltrano::wheelValueToVolume(double value, int width, int apperture)
{
    const long double divisor = static_cast<long double>(width) * apperture;
    if (divisor == 0 || !std::isfinite(value))
        return 0;
    const long double q = (static_cast<long double>(width) / 2.0L + value) * 25500.0L / divisor;
    // A value set from volume v must give v back: a quotient that rounding
    // left a hair below a whole number counts as that number. Real fractions
    // lie far further (at least 1/70) from the next whole number.
    const long double nearest = std::nearbyint(q);
    const long double whole = std::fabs(q - nearest) < 1e-6L ? nearest : std::trunc(q);
    constexpr long double lo = std::numeric_limits<std::int32_t>::min();
    constexpr long double hi = std::numeric_limits<std::int32_t>::max();
    if (whole < lo)
        return std::numeric_limits<std::int32_t>::min();
    if (whole > hi)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(whole);
}

void TfVeltrano::RefreshPlayerState()
{
    const QByteArray repeat = SendPlayerQuery(queryRepeat, 0);
    bRepeat->setDown(repeat != "0");
    const QByteArray shuffle = SendPlayerQuery(queryShuffle, 0);
    bShuffle->setDown(shuffle != "0");
    pmShuffle->setCheckedState(bShuffle->down());
    pmRepeat->setCheckedState(bRepeat->down());

    const int volume = strToInt(SendPlayerQuery(queryVolume, volumeAsk));
    JogVolume->setValue(volumeToWheelValue(volume, JogVolume->width(), JogVolume->apperture()));
}

// --- Transport ------------------------------------------------------------

void TfVeltrano::aPlayExecute(QObject *)
{
    SendPlayerCommand(cmdPlay);
}

void TfVeltrano::aPauseExecute(QObject *)
{
    SendPlayerCommand(cmdPause);
}

void TfVeltrano::aStopExecute(QObject *)
{
    SendPlayerCommand(cmdStop);
}

void TfVeltrano::aPrevoiusExecute(QObject *)
{
    SendPlayerCommand(cmdPrevious);
}

void TfVeltrano::aNextExecute(QObject *)
{
    SendPlayerCommand(cmdNext);
}

// --- Jog wheels -----------------------------------------------------------

void TfVeltrano::JogTrackingValueChanged(QObject *, double Value, JogWheel::Mode)
{
    SendPlayerCommand(Value > 0 ? cmdTrackForward : cmdTrackBackward);
}

void TfVeltrano::JogVolumeValueChanged(QObject *, double, JogWheel::Mode)
{
    const int volume = wheelValueToVolume(JogVolume->value(), JogVolume->width(), JogVolume->apperture());
    SendPlayerQuery(queryVolume, volume);
}

// --- Repeat and shuffle ---------------------------------------------------

// The button flips itself at the press; the tray road arrives through the
// action and flips the button here. Either way the entry copies the button.
void TfVeltrano::aRepeatExecute(QObject *Sender)
{
    SendPlayerCommand(cmdToggleRepeat);
    if (!Sender)
        throw EInvalidCast();
    if (Sender->objectName() == QLatin1String("aRepeat"))
        bRepeat->setDown(!bRepeat->down());
    pmRepeat->setCheckedState(bRepeat->down());
}

void TfVeltrano::aShuffleExecute(QObject *Sender)
{
    SendPlayerCommand(cmdToggleShuffle);
    if (!Sender)
        throw EInvalidCast();
    if (Sender->objectName() == QLatin1String("aShuffle"))
        bShuffle->setDown(!bShuffle->down());
    pmShuffle->setCheckedState(bShuffle->down());
}

// --- Tray, show and hide, exit --------------------------------------------

void TfVeltrano::RxTrayIcon1Click(QObject *)
{
    aShowHideExecute(this);
}

void TfVeltrano::AdvToolBarPager1MinButtonClick(QObject *)
{
    aShowHideExecute(this);
}

void TfVeltrano::aShowHideExecute(QObject *)
{
    TfVeltrano *window = fVeltrano;
    // A window that the desktop minimised is still "visible" to Qt, yet the
    // user cannot see it: it counts as hidden, and comes back in its normal
    // state by the same road as from hidden.
    const bool minimised = window->isMinimized();
    if (window->isVisible() && !minimised) {
        window->hide();
        return;
    }
    if (minimised) {
        window->hide();
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    // Showing reloads the stored position and host (the storage's show hook).
    window->show();
    window->raise();
    window->activateWindow();
}

void TfVeltrano::aExitExecute(QObject *)
{
    Application::terminate();
}
