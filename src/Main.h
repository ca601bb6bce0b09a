#pragma once

#include "jogwheel.h"
#include "toolbarform.h"

#include <QByteArray>

class GlowButton;
class GradientLabel;
class HtmlLabel;
class IniPropStorageMan;
class MenuItem;
class OfficeStyler;
class PropStorage;
class QAction;
class QLineEdit;
class QMenu;
class SmoothButton;
class TcpClient;
class ToolBar;
class ToolBarPage;
class ToolBarPager;
class TrayIcon;

// The main window: a remote control panel for the player's command server.
// Components keep the names of the form; handlers are named after the
// component and event they serve.
class TfVeltrano final : public ToolBarForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfVeltrano)

public:
    // Builds every component, hooks up the tray icon and the settings storage,
    // then runs FormCreate; a failure there goes to the error box and the
    // window is still created.
    explicit TfVeltrano(QWidget *parent = nullptr);
    // Shuts down in order: settings written, controls, then the non-visual
    // components, the connection last (closed without a disconnect event).
    ~TfVeltrano() override;

    // Components, in declaration order.
    TcpClient *IdTCPClient = nullptr;
    ToolBarPager *AdvToolBarPager1 = nullptr;
    ToolBarPage *Controls = nullptr;
    ToolBarPage *AdvToolBarPager12 = nullptr;
    ToolBar *AdvToolBar1 = nullptr;
    QLineEdit *leHost = nullptr;
    GlowButton *bConnect = nullptr;
    ToolBar *AdvToolBar2 = nullptr;
    JogWheel *JogVolume = nullptr;
    ToolBar *AdvToolBar3 = nullptr;
    SmoothButton *AdvSmoothButton1 = nullptr;
    SmoothButton *AdvSmoothButton2 = nullptr;
    SmoothButton *AdvSmoothButton3 = nullptr;
    SmoothButton *AdvSmoothButton4 = nullptr;
    SmoothButton *AdvSmoothButton5 = nullptr;
    ToolBar *AdvToolBar4 = nullptr;
    PropStorage *PropStorageEh1 = nullptr;
    IniPropStorageMan *IniPropStorageManEh1 = nullptr;
    JogWheel *JogTracking = nullptr;
    ToolBar *AdvToolBar5 = nullptr;
    GradientLabel *GradientLabel1 = nullptr;
    GlowButton *bRepeat = nullptr;
    GlowButton *bShuffle = nullptr;
    OfficeStyler *AdvToolBarOfficeStyler1 = nullptr;
    HtmlLabel *HTMLabel1 = nullptr;
    TrayIcon *RxTrayIcon1 = nullptr;
    QMenu *TrayPopupMenu = nullptr;
    QObject *ActionList1 = nullptr;
    QAction *aPlay = nullptr;
    QAction *aPause = nullptr;
    QAction *aStop = nullptr;
    QAction *aPrevoius = nullptr;
    QAction *aNext = nullptr;
    QAction *aShowHide = nullptr;
    QAction *aRepeat = nullptr;
    QAction *aShuffle = nullptr;
    MenuItem *Play1 = nullptr;
    MenuItem *PAuse1 = nullptr;
    MenuItem *Stop1 = nullptr;
    MenuItem *Previous1 = nullptr;
    MenuItem *Next1 = nullptr;
    MenuItem *N1 = nullptr;
    MenuItem *pmRepeat = nullptr;
    MenuItem *pmShuffle = nullptr;
    MenuItem *N2 = nullptr;
    MenuItem *ShowHide1 = nullptr;
    MenuItem *Exit1 = nullptr;
    QAction *aExit = nullptr;

    // Handlers. They raise; the bindings show failures in the error box.
    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void AdvToolBarPager1MinButtonClick(QObject *Sender);
    void JogVolumeValueChanged(QObject *Sender, double Value, JogWheel::Mode CurrentMode);
    void JogTrackingValueChanged(QObject *Sender, double Value, JogWheel::Mode CurrentMode);
    void aRepeatExecute(QObject *Sender);
    void aShuffleExecute(QObject *Sender);
    void bConnectClick(QObject *Sender);
    void IdTCPClientConnected(QObject *Sender);
    void IdTCPClientDisconnected(QObject *Sender);
    void RxTrayIcon1Click(QObject *Sender);
    void aPlayExecute(QObject *Sender);
    void aPauseExecute(QObject *Sender);
    void aStopExecute(QObject *Sender);
    void aPrevoiusExecute(QObject *Sender);
    void aNextExecute(QObject *Sender);
    void aShowHideExecute(QObject *Sender);
    void aExitExecute(QObject *Sender);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createComponents();

    void SendPlayerCommand(int command);
    QByteArray SendPlayerQuery(int query, int value);
    void RefreshPlayerState();
};

// The one main window of the run; set before any of its code runs.
extern TfVeltrano *fVeltrano;
