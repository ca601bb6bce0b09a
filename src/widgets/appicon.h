#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own emblem: a rounded blue square with a white play triangle
// and a small wave, drawn at 16, 24, 32 and 48 pixels. Window, application
// and tray icon all use it.
QIcon veltranoIcon();
QPixmap veltranoPixmap(int size);
