#include "propstorage.h"

#include "exception.h"
#include "objecttext.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QSet>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The largest window edge that can be applied. Qt keeps a window's far edge
// (its position plus its size) in an int, so a position must leave room for
// the largest widget size; X11 itself carries positions as 16-bit numbers,
// and a larger one would wrap round to some other place on the screen.
qint64 maxCoordinate()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::numeric_limits<qint16>::max();
    return std::numeric_limits<int>::max() - QWIDGETSIZE_MAX;
}

// A Wayland window can neither be placed by the program nor learn where it
// stands: Qt reports it at 0, 0 wherever the compositor put it.
bool windowSystemReportsPositions()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool isApplicableCoordinate(qint64 value)
{
    const qint64 limit = maxCoordinate();
    return value >= -limit && value <= limit;
}

const QString &propertyMarker()
{
    static const QString marker = QStringLiteral("<P>");
    return marker;
}

struct StoredPath
{
    QStringList components; // empty: a property of the root itself
    QString property;
};

std::optional<StoredPath> parsePath(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts.at(i).compare(propertyMarker(), Qt::CaseInsensitive) != 0)
            continue;
        if (i + 1 >= parts.size())
            return std::nullopt;
        return StoredPath{parts.mid(0, i), parts.mid(i + 1).join(QLatin1Char('.'))};
    }
    return std::nullopt;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The component of that name directly below the parent in the path. Unnamed
// objects between the two (a stacked widget, a holder) are looked through;
// a named one is another component, and what lies below it is not this
// parent's.
QObject *findComponent(const QObject *parent, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (QObject *child : parent->children()) {
        if (sameName(child->objectName(), name))
            return child;
    }
    for (QObject *child : parent->children()) {
        if (!child->objectName().isEmpty())
            continue;
        if (QObject *found = findComponent(child, name))
            return found;
    }
    return nullptr;
}

// The components a path names, each found directly below the one before it;
// nothing when one of them is missing.
std::optional<std::vector<QObject *>> resolveComponents(QWidget *root, const QStringList &components)
{
    std::vector<QObject *> chain;
    QObject *object = root;
    for (const QString &name : components) {
        object = findComponent(object, name);
        if (!object)
            return std::nullopt;
        chain.push_back(object);
    }
    return chain;
}

// The object whose property a path names: the last of its components, or the root.
QObject *pathTarget(QWidget *root, const std::vector<QObject *> &chain)
{
    return chain.empty() ? root : chain.back();
}

QString storedClassName(const QObject *object)
{
    const QVariant name = object->property(PropStorage::StoredClassNameProperty);
    if (name.metaType().id() == QMetaType::QString && !name.toString().isEmpty())
        return name.toString();
    return QString::fromLatin1(object->metaObject()->className());
}

// "Text" is the Qt property "text".
QByteArray qtPropertyName(const QString &name)
{
    if (name.isEmpty())
        return {};
    return (name.left(1).toLower() + name.mid(1)).toLatin1();
}

bool isLeft(const QString &name)
{
    return sameName(name, QStringLiteral("Left"));
}

bool isTop(const QString &name)
{
    return sameName(name, QStringLiteral("Top"));
}

bool keepsNormalGeometry(const QWidget *window)
{
    return window->isMaximized() || window->isFullScreen();
}

// The window's position as it stands when restored; minimised windows keep
// their geometry, so only maximised and full-screen ones need the detour.
QPoint normalPosition(const QWidget *window)
{
    if (keepsNormalGeometry(window)) {
        const QRect normal = window->normalGeometry();
        if (normal.isValid())
            return normal.topLeft() - (window->geometry().topLeft() - window->pos());
    }
    return window->pos();
}

void moveWindow(QWidget *window, std::optional<int> left, std::optional<int> top)
{
    const QPoint current = normalPosition(window);
    const QPoint target(left.value_or(current.x()), top.value_or(current.y()));
    if (!keepsNormalGeometry(window)) {
        window->move(target);
        return;
    }
    // Qt can only place a maximised window's restored geometry by restoring
    // it: leave the state, move, and take the state again. Loads run while
    // the window is hidden or about to be shown, so nothing flickers.
    const QRect normal = window->normalGeometry();
    const QSize size = normal.isValid() ? normal.size() : window->size();
    const Qt::WindowStates state = window->windowState();
    window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    window->move(target);
    window->resize(size);
    window->setWindowState(state);
}

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<ObjectTextValue> readProperty(QWidget *root, QObject *object, const QString &name)
{
    ObjectTextValue value;
    if (object == root && (isLeft(name) || isTop(name))) {
        const QPoint position = normalPosition(root);
        value.kind = ObjectTextValue::Kind::Integer;
        value.integer = isLeft(name) ? position.x() : position.y();
        return value;
    }
    const QVariant v = object->property(qtPropertyName(name).constData());
    if (!v.isValid())
        return std::nullopt;
    const int type = v.metaType().id();
    if (type == QMetaType::QString) {
        value.kind = ObjectTextValue::Kind::String;
        value.text = v.toString();
        return value;
    }
    if (isIntegerType(type) && type != QMetaType::ULongLong) {
        value.kind = ObjectTextValue::Kind::Integer;
        value.integer = v.toLongLong();
        return value;
    }
    return std::nullopt;
}

void writeProperty(ObjectTextWriter &writer, const QString &name, const ObjectTextValue &value)
{
    if (value.kind == ObjectTextValue::Kind::Integer)
        writer.writeInteger(name, value.integer);
    else
        writer.writeString(name, value.text);
}

// Applies a value to a declared, writable Qt property of a fitting kind;
// anything else is skipped, as a property the object does not have.
void applyProperty(QObject *object, const QString &name, const ObjectTextValue &value)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(qtPropertyName(name).constData());
    if (index < 0)
        return;
    const QMetaProperty property = meta->property(index);
    if (!property.isWritable())
        return;
    const int type = property.metaType().id();
    if (value.kind == ObjectTextValue::Kind::String && type == QMetaType::QString) {
        property.write(object, value.text);
    } else if (value.kind == ObjectTextValue::Kind::Integer && type == QMetaType::Int) {
        if (value.integer >= std::numeric_limits<int>::min() && value.integer <= std::numeric_limits<int>::max())
            property.write(object, static_cast<int>(value.integer));
    } else if (value.kind == ObjectTextValue::Kind::Integer && type == QMetaType::LongLong) {
        property.write(object, value.integer);
    }
}

struct Target
{
    QObject *object;
    QString property;
};

// Applies an object text to the window as it is read: the root stands for the
// window whatever its header says, child objects are looked up by name below
// the enclosing one, and only the stored properties are taken.
class Loader final : public ObjectTextHandler
{
public:
    Loader(QWidget *root, std::vector<Target> targets, bool takeLeft, bool takeTop)
        : m_root(root)
        , m_targets(std::move(targets))
        , m_takeLeft(takeLeft)
        , m_takeTop(takeTop)
    {
    }

    void beginObject(const QString &name, const QString &) override
    {
        if (m_stack.empty())
            m_stack.push_back(m_root);
        else
            m_stack.push_back(m_stack.back() ? findComponent(m_stack.back(), name) : nullptr);
    }

    void property(const QString &name, const ObjectTextValue &value) override
    {
        QObject *object = m_stack.empty() ? nullptr : m_stack.back();
        if (!object)
            return;
        if (m_stack.size() == 1 && ((m_takeLeft && isLeft(name)) || (m_takeTop && isTop(name)))) {
            if (value.kind == ObjectTextValue::Kind::Integer && isApplicableCoordinate(value.integer))
                (isLeft(name) ? m_left : m_top) = static_cast<int>(value.integer);
            return;
        }
        for (const Target &target : m_targets) {
            if (target.object == object && sameName(target.property, name))
                applyProperty(object, target.property, value);
        }
    }

    void endProperties() override
    {
        // The window moves once, with both edges, before its children are read.
        if (m_stack.size() == 1 && (m_left || m_top))
            moveWindow(m_root, m_left, m_top);
    }

    void endObject() override
    {
        if (!m_stack.empty())
            m_stack.pop_back();
    }

private:
    QWidget *m_root;
    std::vector<Target> m_targets;
    bool m_takeLeft;
    bool m_takeTop;
    std::vector<QObject *> m_stack;
    std::optional<int> m_left;
    std::optional<int> m_top;
};

// Takes the root's Left and Top, as integers, from a stored object text.
class StoredPositionReader final : public ObjectTextHandler
{
public:
    void beginObject(const QString &, const QString &) override { ++m_depth; }
    void property(const QString &name, const ObjectTextValue &value) override
    {
        if (m_depth == 1 && value.kind == ObjectTextValue::Kind::Integer && (isLeft(name) || isTop(name)))
            (isLeft(name) ? left : top) = value.integer;
    }
    void endProperties() override {}
    void endObject() override { --m_depth; }

    std::optional<qint64> left;
    std::optional<qint64> top;

private:
    int m_depth = 0;
};

// One object of the text to be written: its properties, then its children.
struct Node
{
    QObject *object = nullptr;
    std::vector<std::pair<QString, ObjectTextValue>> properties;
    std::vector<Node> children;
};

void writeNode(ObjectTextWriter &writer, const Node &node)
{
    writer.beginObject(node.object->objectName(), storedClassName(node.object));
    for (const auto &[name, value] : node.properties)
        writeProperty(writer, name, value);
    for (const Node &child : node.children)
        writeNode(writer, child);
    writer.endObject();
}

} // namespace

// ---------------------------------------------------------------- PropStorage

PropStorage::PropStorage(QWidget *root, IniPropStorageMan *manager, const QStringList &storedProps, QObject *parent)
    : QObject(parent)
    , m_root(root)
    , m_manager(manager)
    , m_storedProps(storedProps)
{
}

PropStorage::~PropStorage()
{
    detachHooks();
}

QString PropStorage::effectiveSection() const
{
    return m_root ? QString::fromLatin1(m_root->metaObject()->className()) : QString();
}

void PropStorage::LoadProps()
{
    m_savedSinceLoad = false;
    if (!m_root || !m_manager)
        return;
    const QString text = storedText();
    if (text.isEmpty())
        return;

    std::vector<Target> targets;
    bool takeLeft = false;
    bool takeTop = false;
    for (const QString &path : m_storedProps) {
        const std::optional<StoredPath> stored = parsePath(path);
        if (!stored)
            continue;
        if (stored->components.isEmpty() && isLeft(stored->property)) {
            takeLeft = true;
        } else if (stored->components.isEmpty() && isTop(stored->property)) {
            takeTop = true;
        } else if (const auto chain = resolveComponents(m_root, stored->components)) {
            targets.push_back({pathTarget(m_root, *chain), stored->property});
        }
    }
    Loader loader(m_root, std::move(targets), takeLeft, takeTop);
    parseObjectText(text, loader);
}

QString PropStorage::storedText() const
{
    const QStringList lines = m_manager->readLines(effectiveSection());
    if (lines.isEmpty())
        return {};

    const QString &first = lines.front();
    static const QString objectTextStarts = QStringLiteral("oOiI \t\r\v");
    if (first.isEmpty() || !objectTextStarts.contains(first.front()))
        throw Exception(QStringLiteral("Invalid stream format."));

    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void PropStorage::SaveProps()
{
    if (!m_root)
        return;
    if (!m_manager)
        throw EIniFileException(QStringLiteral("Unable to write to "));

    // Where the window system cannot say where the window stands, the stored
    // position is carried over as it is: the window's own would be made up.
    const bool positionKnown = windowSystemReportsPositions();
    StoredPositionReader storedPosition;
    if (!positionKnown) {
        try {
            const QString text = storedText();
            if (!text.isEmpty())
                parseObjectText(text, storedPosition);
        } catch (const std::exception &) {
            // What the file holds cannot be read; there is no position to keep.
        }
    }

    Node root;
    root.object = m_root;
    for (const QString &path : m_storedProps) {
        const std::optional<StoredPath> stored = parsePath(path);
        if (!stored)
            continue;
        // Resolve the whole path first, so a component that is missing leaves
        // no empty objects behind.
        const std::optional<std::vector<QObject *>> chain = resolveComponents(m_root, stored->components);
        if (!chain)
            continue;
        QObject *const object = pathTarget(m_root, *chain);
        std::optional<ObjectTextValue> value;
        if (!positionKnown && object == m_root && (isLeft(stored->property) || isTop(stored->property))) {
            const std::optional<qint64> kept = isLeft(stored->property) ? storedPosition.left : storedPosition.top;
            if (kept)
                value = ObjectTextValue{ObjectTextValue::Kind::Integer, *kept, {}};
        } else {
            value = readProperty(m_root, object, stored->property);
        }
        if (!value)
            continue;
        Node *node = &root;
        for (QObject *component : *chain) {
            auto it = std::find_if(node->children.begin(), node->children.end(),
                                   [component](const Node &child) { return child.object == component; });
            if (it == node->children.end()) {
                node->children.push_back(Node{component, {}, {}});
                node = &node->children.back();
            } else {
                node = &*it;
            }
        }
        node->properties.emplace_back(stored->property, std::move(*value));
    }

    ObjectTextWriter writer;
    writeNode(writer, root);
    m_manager->writeLines(effectiveSection(), writer.lines());
    m_savedSinceLoad = true;
}

void PropStorage::attachHooks()
{
    if (m_root && !m_hooked) {
        m_root->installEventFilter(this);
        m_hooked = true;
    }
}

void PropStorage::detachHooks()
{
    if (m_root && m_hooked)
        m_root->removeEventFilter(this);
    m_hooked = false;
}

void PropStorage::destroyHook()
{
    if (!m_savedSinceLoad)
        saveFromHook();
}

void PropStorage::saveFromHook()
{
    try {
        SaveProps();
    } catch (...) {
        if (m_onFailure)
            m_onFailure(std::current_exception());
    }
}

bool PropStorage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_hooked && watched == m_root) {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            // A show reloads; a file that cannot be read must not stop the window appearing.
            try {
                LoadProps();
            } catch (...) {
            }
        } else if (event->type() == QEvent::Close) {
            saveFromHook();
        }
    }
    return QObject::eventFilter(watched, event);
}
