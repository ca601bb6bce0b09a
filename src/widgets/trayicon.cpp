#include "trayicon.h"

#include <QGuiApplication>
#include <QMenu>

namespace {

// Platforms without any desktop, where no notification area can ever appear.
bool headlessPlatform()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

} // namespace

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
    , m_areaProbe([] { return !headlessPlatform() && QSystemTrayIcon::isSystemTrayAvailable(); })
{
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::handleActivation);
}

TrayIcon::~TrayIcon()
{
    // Take the icon out of the notification area before anything else goes.
    m_icon->hide();
}

QString TrayIcon::tipFromHint(const QString &hint)
{
    QString tip = hint.section(QLatin1Char('|'), 0, 0);
    if (tip.size() > MaxTipLength) {
        qsizetype cut = MaxTipLength;
        // Never split a surrogate pair.
        if (tip.at(cut - 1).isHighSurrogate())
            --cut;
        tip.truncate(cut);
    }
    return tip;
}

void TrayIcon::setHint(const QString &hint)
{
    m_hint = hint;
    m_icon->setToolTip(tipFromHint(hint));
}

QIcon TrayIcon::icon() const
{
    return m_icon->icon();
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void TrayIcon::setPopupMenu(QMenu *menu)
{
    m_menu = menu;
    m_icon->setContextMenu(menu);
}

void TrayIcon::setActive(bool active)
{
    m_active = active;
    // Qt keeps a shown icon registered and puts it in a notification area
    // that appears later (a panel that starts after us); without one it
    // quietly shows nothing. Headless platforms have nothing to wait for.
    if (headlessPlatform())
        return;
    m_icon->setVisible(active);
}

bool TrayIcon::isVisible() const
{
    return m_active && m_areaProbe && m_areaProbe();
}

void TrayIcon::setAreaProbe(AreaProbe probe)
{
    m_areaProbe = std::move(probe);
}

void TrayIcon::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Q_EMIT click();
        break;
    case QSystemTrayIcon::Context:
        // The platform's tray code has opened the popup menu at the cursor already.
    case QSystemTrayIcon::DoubleClick:
        // Comes after the Trigger of its first press: the window toggles once.
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
