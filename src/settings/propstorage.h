#pragma once

#include "inipropstorageman.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

// Keeps listed properties of a window and its named descendants in the INI
// section named after the window's class, as the numbered lines ("Line0",
// "Line1", ...) of an object text.
// Paths look like "<P>.Left" (a property of the window itself) or
// "A.B.C.<P>.Text" (components found by object name, each directly below the
// one before it; unnamed objects between two components are looked through).
//
// An object header names a component by its object name and its class: the
// class is the dynamic property StoredClassNameProperty when the component
// has one (a string), otherwise its meta-object's class name.
class PropStorage final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *StoredClassNameProperty = "storedClassName";

    // Takes a save failure of the close and destroy hooks, which have no
    // caller to raise to; it must not raise itself. Without one the failure
    // is dropped.
    using FailureHandler = std::function<void(std::exception_ptr)>;

    PropStorage(QWidget *root, IniPropStorageMan *manager, const QStringList &storedProps,
                QObject *parent = nullptr);
    ~PropStorage() override;

    // The storage may be made before its manager; it is given the manager then.
    void setStorageManager(IniPropStorageMan *manager) { m_manager = manager; }
    void setFailureHandler(FailureHandler handler) { m_onFailure = std::move(handler); }

    // Reads the file and applies what it holds. Raises EParserError or
    // Exception("Invalid stream format.") on a section it cannot read.
    void LoadProps();
    // Writes the stored properties; raises EIniFileException on a failed write.
    // Where the window system cannot report a window's position (Wayland),
    // the root's Left and Top are kept as the file holds them.
    void SaveProps();
    bool SavedSinceLoad() const { return m_savedSinceLoad; }

    // Puts the storage's hooks in front of the root's show and close events:
    // a show loads (dropping failures), a close saves (failures to the failure
    // handler).
    void attachHooks();
    void detachHooks();
    // The destroy hook, run by the window before its own destroy handler:
    // saves unless a save has happened since the last load (failures to the
    // failure handler).
    void destroyHook();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString effectiveSection() const;
    void saveFromHook();
    // The section's object text, lines joined; empty when there is none.
    // Raises on a section that holds no object text.
    QString storedText() const;

    QPointer<QWidget> m_root;
    QPointer<IniPropStorageMan> m_manager;
    QStringList m_storedProps;
    FailureHandler m_onFailure;
    bool m_savedSinceLoad = false;
    bool m_hooked = false;
};
