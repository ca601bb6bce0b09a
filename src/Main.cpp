#include "Main.h"

#include "appicon.h"
#include "application.h"
#include "convert.h"
#include "exception.h"
#include "executable.h"
#include "glowbutton.h"
#include "labels.h"
#include "menuitem.h"
#include "officestyle.h"
#include "playerprotocol.h"
#include "propstorage.h"
#include "smoothbutton.h"
#include "tcpclient.h"
#include "toolbar.h"
#include "toolbarpage.h"
#include "toolbarpager.h"
#include "trayicon.h"
#include "windowmanager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <exception>

TfVeltrano *fVeltrano = nullptr;

namespace {

using namespace PlayerProtocol;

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

// What a control or the settings storage catches on a road of its own (a
// wheel's timer and mouse, the window's close) reaches the same boundary.
void toErrorBox(std::exception_ptr failure)
{
    Application::guard([&failure] { std::rethrow_exception(failure); });
}

// The folder the program runs from (its path is absolute, so it has one),
// without a final "/": the settings file and the README sit there. Raises
// Exception when the system cannot tell.
QByteArray programFolder()
{
    const QByteArray program = executablePath();
    return program.left(program.lastIndexOf('/'));
}

QAction *makeAction(QObject *list, const char *name, const QString &caption, const QString &category)
{
    auto *action = new QAction(caption, list);
    action->setObjectName(QLatin1String(name));
    action->setProperty("category", category);
    return action;
}

// An entry shows its action's caption; the action is linked once it exists.
MenuItem *makeEntry(QMenu *menu, const char *name)
{
    auto *entry = new MenuItem(menu);
    entry->setObjectName(QLatin1String(name));
    menu->addAction(entry);
    return entry;
}

MenuItem *makeSeparator(QMenu *menu, const char *name)
{
    MenuItem *entry = makeEntry(menu, name);
    entry->setSeparator(true);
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
                               const QColor &bevel)
{
    auto *button = new SmoothButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setCaption(caption);
    if (bevel.isValid())
        button->setBevelColor(bevel);
    return button;
}

GlowButton *makeGlowButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *button = new GlowButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setCaption(caption);
    return button;
}

JogWheel *makeJogWheel(QWidget *parent, const char *name, const QString &hint, const QRect &geometry)
{
    auto *wheel = new JogWheel(parent);
    wheel->setObjectName(QLatin1String(name));
    wheel->setGeometry(geometry);
    wheel->setMaximumSize(geometry.size());
    wheel->setToolTip(hint);
    wheel->setCursor(Qt::PointingHandCursor);
    wheel->setGripSpacing(15);
    wheel->setGripSize(10);
    wheel->setModeChangeDelay(2);
    wheel->setAnimationFactor(1);
    return wheel;
}

// The form's layout in pixels: each component's position within its parent
// and its size. The wheels never grow beyond their size here.
namespace Bounds {
constexpr QRect fVeltrano(316, 124, 450, 137); // at the screen position used until settings say otherwise
constexpr QRect AdvToolBarPager1(0, 0, 450, 137);
constexpr QRect AdvToolBar2(3, 3, 181, 73);
constexpr QRect JogVolume(2, 27, 175, 25);
constexpr QRect JogTracking(2, 2, 175, 25);
constexpr QRect AdvToolBar3(187, 3, 182, 73);
constexpr QRect AdvSmoothButton1(6, 28, 87, 25);
constexpr QRect AdvSmoothButton2(5, 2, 57, 25);
constexpr QRect AdvSmoothButton3(65, 2, 53, 24);
constexpr QRect AdvSmoothButton4(119, 1, 57, 25);
constexpr QRect AdvSmoothButton5(96, 27, 81, 25);
constexpr QRect AdvToolBar4(372, 3, 65, 73);
constexpr QRect bRepeat(2, 2, 59, 27);
constexpr QRect bShuffle(2, 29, 59, 27);
constexpr QRect AdvToolBar1(3, 3, 122, 73);
constexpr QRect leHost(5, 4, 111, 21);
constexpr QRect bConnect(4, 27, 113, 26);
constexpr QRect AdvToolBar5(128, 3, 285, 73);
constexpr QRect GradientLabel1(8, 4, 273, 33);
constexpr QRect HTMLabel1(72, 40, 133, 17);
} // namespace Bounds

// The window's text size in pixels, whatever the desktop's font size and
// resolution: the layout above is in pixels too, so every caption keeps
// fitting its control.
constexpr int FontPixelSize = 11;
// Hints stay up for two and a half seconds, whatever their length.
constexpr int HintDurationMs = 2500;

} // namespace

TfVeltrano::TfVeltrano(QWidget *parent)
    : ToolBarForm(parent)
{
    fVeltrano = this;
    // Its error boxes block this window, from the start-up's on.
    Application::setMainWindow(this);
    createComponents();

    // Loading completed: the tray icon appears and the storage hooks the window.
    RxTrayIcon1->setActive(true);
    PropStorageEh1->attachHooks();

    Application::guard([this] { FormCreate(this); });
}

// The form definition: every component in creation order, with its settings,
// then the references between components, then the event bindings; nothing else.
void TfVeltrano::createComponents()
{
    setObjectName(QStringLiteral("fVeltrano"));
    // The desktop's taskbar shows the window's title: the application title,
    // which follows the executable's name. The caption bar is the pager's.
    setWindowTitle(Application::title());
    setWindowIcon(veltranoIcon());
    setGeometry(Bounds::fVeltrano);
    QFont formFont = QApplication::font();
    formFont.setPixelSize(FontPixelSize);
    setFont(formFont);

    AdvToolBarPager1 = new ToolBarPager(this);
    AdvToolBarPager1->setObjectName(QStringLiteral("AdvToolBarPager1"));
    AdvToolBarPager1->setGeometry(Bounds::AdvToolBarPager1);
    AdvToolBarPager1->setCaption(QStringLiteral("Veltrano"));
    AdvToolBarPager1->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvToolBarPager"));

    Controls = new ToolBarPage(AdvToolBarPager1);
    Controls->setObjectName(QStringLiteral("Controls"));
    Controls->setCaption(QStringLiteral("Controls"));
    AdvToolBarPager1->addPage(Controls);

    AdvToolBar2 = makeToolBar(Controls, "AdvToolBar2", QStringLiteral("Tracking && Volume"), Bounds::AdvToolBar2);
    JogVolume = makeJogWheel(AdvToolBar2, "JogVolume", QStringLiteral("Volume"), Bounds::JogVolume);
    JogVolume->setStep(1);
    JogVolume->setApperture(100);
    JogVolume->setModes({JogWheel::wmContinuous, JogWheel::wmCue});
    JogVolume->setMode(JogWheel::wmCue);
    JogVolume->setModeColors(JogWheel::wmCue, QColor(), QColor(Qt::green));
    JogTracking = makeJogWheel(AdvToolBar2, "JogTracking", QStringLiteral("Tracking"), Bounds::JogTracking);
    JogTracking->setStep(0.5);
    JogTracking->setApperture(50);
    JogTracking->setModes({JogWheel::wmContinuous, JogWheel::wmCue, JogWheel::wmAutoCue});
    JogTracking->setMode(JogWheel::wmAutoCue);
    JogTracking->setModeColors(JogWheel::wmCue, QColor(0, 128, 0), QColor(Qt::green));
    JogTracking->setModeColors(JogWheel::wmAutoCue, QColor(128, 0, 0), QColor(Qt::yellow));
    // The volume wheel comes first in the keyboard order.
    setTabOrder(JogVolume, JogTracking);

    AdvToolBar3 = makeToolBar(Controls, "AdvToolBar3", QStringLiteral("Controls"), Bounds::AdvToolBar3);
    AdvSmoothButton1 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton1", QStringLiteral("Previous"),
                                        Bounds::AdvSmoothButton1, QColor());
    AdvSmoothButton2 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton2", QStringLiteral("Play"),
                                        Bounds::AdvSmoothButton2, QColor(Qt::green));
    AdvSmoothButton3 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton3", QStringLiteral("Pause"),
                                        Bounds::AdvSmoothButton3, QColor(Qt::yellow));
    AdvSmoothButton4 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton4", QStringLiteral("Stop"),
                                        Bounds::AdvSmoothButton4, QColor(Qt::red));
    AdvSmoothButton5 = makeSmoothButton(AdvToolBar3, "AdvSmoothButton5", QStringLiteral("Next"),
                                        Bounds::AdvSmoothButton5, QColor());

    AdvToolBar4 = makeToolBar(Controls, "AdvToolBar4", QStringLiteral("Playlist"), Bounds::AdvToolBar4);
    bRepeat = makeGlowButton(AdvToolBar4, "bRepeat", QStringLiteral("Repeat"), Bounds::bRepeat);
    bRepeat->setButtonStyle(GlowButton::bsCheck);
    bShuffle = makeGlowButton(AdvToolBar4, "bShuffle", QStringLiteral("Shuffle"), Bounds::bShuffle);
    bShuffle->setButtonStyle(GlowButton::bsCheck);

    AdvToolBarPager12 = new ToolBarPage(AdvToolBarPager1);
    AdvToolBarPager12->setObjectName(QStringLiteral("AdvToolBarPager12"));
    AdvToolBarPager12->setCaption(QStringLiteral("Settings"));
    AdvToolBarPager12->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvPage"));
    AdvToolBarPager1->addPage(AdvToolBarPager12);

    AdvToolBar1 = makeToolBar(AdvToolBarPager12, "AdvToolBar1", QStringLiteral("Winamp Host"), Bounds::AdvToolBar1);
    AdvToolBar1->setShowOptionIndicator(true);
    AdvToolBar1->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvToolBar"));
    leHost = new QLineEdit(AdvToolBar1);
    leHost->setObjectName(QStringLiteral("leHost"));
    leHost->setGeometry(Bounds::leHost);
    leHost->setToolTip(QStringLiteral("Host name or IP"));
    // The host is taken exactly as typed or stored, however long.
    leHost->setMaxLength(std::numeric_limits<int>::max());
    leHost->setProperty(PropStorage::StoredClassNameProperty, QStringLiteral("TAdvEdit"));
    bConnect = makeGlowButton(AdvToolBar1, "bConnect", QStringLiteral("Connect"), Bounds::bConnect);

    AdvToolBar5 = makeToolBar(AdvToolBarPager12, "AdvToolBar5", QStringLiteral("Creator"), Bounds::AdvToolBar5);
    GradientLabel1 = new GradientLabel(AdvToolBar5);
    GradientLabel1->setObjectName(QStringLiteral("GradientLabel1"));
    GradientLabel1->setGeometry(Bounds::GradientLabel1);
    GradientLabel1->setText(Credits::line());
    GradientLabel1->setHint(Credits::lineHint());
    HTMLabel1 = new HtmlLabel(AdvToolBar5);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->setGeometry(Bounds::HTMLabel1);
    try {
        HTMLabel1->setLink(Credits::linkText(), Credits::linkUrl(programFolder()));
    } catch (const Exception &) {
        // No folder to point at: the start says so when it looks for the
        // settings; the label keeps its text without a link.
        HTMLabel1->setText(Credits::linkText().toHtmlEscaped());
    }
    HTMLabel1->setHint(Credits::linkHint());

    AdvToolBarPager1->setActivePage(Controls);
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!w->toolTip().isEmpty())
            w->setToolTipDuration(HintDurationMs);
    }

    IdTCPClient = new TcpClient;
    IdTCPClient->setReadTimeout(replyTimeoutMs);

    PropStorageEh1 = new PropStorage(this, nullptr,
                                     {QStringLiteral("<P>.Left"), QStringLiteral("<P>.Top"),
                                      QStringLiteral("AdvToolBarPager1.AdvToolBarPager12.AdvToolBar1.leHost.<P>.Text")},
                                     this);
    PropStorageEh1->setObjectName(QStringLiteral("PropStorageEh1"));

    IniPropStorageManEh1 = new IniPropStorageMan(this);
    IniPropStorageManEh1->setObjectName(QStringLiteral("IniPropStorageManEh1"));

    AdvToolBarOfficeStyler1 = new OfficeStyler(this);
    AdvToolBarOfficeStyler1->setObjectName(QStringLiteral("AdvToolBarOfficeStyler1"));
    AdvToolBarOfficeStyler1->setStyle(OfficeStyler::bsOffice2007Luna);

    RxTrayIcon1 = new TrayIcon(this);
    RxTrayIcon1->setObjectName(QStringLiteral("RxTrayIcon1"));
    RxTrayIcon1->setHint(QStringLiteral("Veltrano"));
    RxTrayIcon1->setIcon(veltranoIcon());

    TrayPopupMenu = new QMenu(this);
    TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
    Play1 = makeEntry(TrayPopupMenu, "Play1");
    PAuse1 = makeEntry(TrayPopupMenu, "PAuse1");
    Stop1 = makeEntry(TrayPopupMenu, "Stop1");
    Previous1 = makeEntry(TrayPopupMenu, "Previous1");
    Next1 = makeEntry(TrayPopupMenu, "Next1");
    N1 = makeSeparator(TrayPopupMenu, "N1");
    pmRepeat = makeEntry(TrayPopupMenu, "pmRepeat");
    pmShuffle = makeEntry(TrayPopupMenu, "pmShuffle");
    N2 = makeSeparator(TrayPopupMenu, "N2");
    ShowHide1 = makeEntry(TrayPopupMenu, "ShowHide1");
    Exit1 = makeEntry(TrayPopupMenu, "Exit1");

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

    // References between components, resolved once all of them exist.
    AdvToolBarPager1->setToolBarStyler(AdvToolBarOfficeStyler1);
    AdvSmoothButton1->setAction(aPrevoius);
    AdvSmoothButton2->setAction(aPlay);
    AdvSmoothButton3->setAction(aPause);
    AdvSmoothButton4->setAction(aStop);
    AdvSmoothButton5->setAction(aNext);
    PropStorageEh1->setStorageManager(IniPropStorageManEh1);
    RxTrayIcon1->setPopupMenu(TrayPopupMenu);
    Play1->setLinkedAction(aPlay);
    PAuse1->setLinkedAction(aPause);
    Stop1->setLinkedAction(aStop);
    Previous1->setLinkedAction(aPrevoius);
    Next1->setLinkedAction(aNext);
    pmRepeat->setLinkedAction(aRepeat);
    pmShuffle->setLinkedAction(aShuffle);
    ShowHide1->setLinkedAction(aShowHide);
    Exit1->setLinkedAction(aExit);

    // Event bindings.
    bind(AdvToolBarPager1, &ToolBarPager::minButtonClicked, this,
         [this] { AdvToolBarPager1MinButtonClick(AdvToolBarPager1); });
    JogVolume->OnValueChanged = [this](JogWheel *sender, double value, JogWheel::Mode mode) {
        JogVolumeValueChanged(sender, value, mode);
    };
    JogTracking->OnValueChanged = [this](JogWheel *sender, double value, JogWheel::Mode mode) {
        JogTrackingValueChanged(sender, value, mode);
    };
    JogVolume->setFailureHandler(toErrorBox);
    JogTracking->setFailureHandler(toErrorBox);
    PropStorageEh1->setFailureHandler(toErrorBox);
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
    // The port is set before the settings load, so that a settings file that
    // cannot be read does not leave the Connect button dialling port 0.
    IdTCPClient->setPort(serverPort);
    // Beside the program, whatever its folder is called; there is no other
    // place to fall back on.
    IniPropStorageManEh1->setIniFileName(programFolder() + "/Veltrano.ini");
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
    ToolBarForm::keyPressEvent(event);
}

// --- Command link ---------------------------------------------------------

void TfVeltrano::SendPlayerCommand(int command)
{
    if (IdTCPClient->connected())
        IdTCPClient->sendCmd(commandLine(command).text());
}

QByteArray TfVeltrano::SendPlayerQuery(int query, int value)
{
    if (IdTCPClient->connected())
        IdTCPClient->sendCmd(queryLine(query, value).text());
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

void TfVeltrano::RefreshPlayerState()
{
    bRepeat->setDown(isOn(SendPlayerQuery(queryRepeat, 0)));
    bShuffle->setDown(isOn(SendPlayerQuery(queryShuffle, 0)));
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
    // Hidden, the window comes back through the tray icon alone. Where the
    // desktop shows no tray icon it is minimised instead, so the desktop's
    // taskbar or window list can still restore it. With neither a tray icon
    // nor a window manager nothing could bring it back, nor would anything
    // change on screen: the window would only count as minimised, and stop
    // resizing. It stays as it is.
    if (RxTrayIcon1->isVisible())
        aShowHideExecute(this);
    else if (windowManagerRunning())
        showMinimized();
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
