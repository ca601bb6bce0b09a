#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <QMenu>

#include <functional>

// The notification-area icon. A left click emits click(); a right click
// opens the popup menu at the cursor (the platform's tray code opens it, so
// it also works where the menu is exported to the desktop's panel); a double
// click and a middle click do nothing more. Qt reports a double click as
// Trigger followed by DoubleClick, so a double click emits click() once.
//
// Where the desktop has no notification area the icon stays out of sight and
// the program runs without it; nothing is reported. isVisible() says which
// of the two holds, asked anew each time: a panel may come or go.
class TrayIcon final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    static constexpr int MaxTipLength = 63;

    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    // The tip shows the hint up to its first "|", at most MaxTipLength characters.
    QString hint() const { return m_hint; }
    void setHint(const QString &hint);
    static QString tipFromHint(const QString &hint);

    QIcon icon() const;
    void setIcon(const QIcon &icon);

    QMenu *popupMenu() const { return m_menu; }
    void setPopupMenu(QMenu *menu);

    // Active: the icon is wanted in the notification area.
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Whether it really is there (active and the desktop has a notification area).
    bool isVisible() const;

    // How the icon learns whether the desktop has a notification area; by
    // default it asks the desktop. Tests give both answers.
    using AreaProbe = std::function<bool()>;
    void setAreaProbe(AreaProbe probe);

    QSystemTrayIcon *systemTrayIcon() const { return m_icon; }

    // Maps Qt's activation reasons onto what the icon does.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

Q_SIGNALS:
    void click();

private:
    QSystemTrayIcon *m_icon;
    QPointer<QMenu> m_menu;
    QString m_hint;
    AreaProbe m_areaProbe;
    bool m_active = false;
};
