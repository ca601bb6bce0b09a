// The yardstick for the start-up benchmark under a real X server: the least
// a Qt Widgets program does to show a frameless window with a label and to
// put an icon in the notification area.

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello")));
    window.show();
    return QApplication::exec();
}
