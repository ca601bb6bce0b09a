#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Failures travel as exceptions that carry the text the user will see in the
// error box. Each kind that the program reports gets its own type so callers
// and tests can tell them apart.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A socket or resolver failure; the code is the Windows Sockets style number.
class ESocketError : public Exception
{
public:
    ESocketError(int code, QString message)
        : Exception(std::move(message))
        , m_code(code)
    {
    }
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// A failure of the line exchange or the connection that carries no socket code.
class EConnectionError : public Exception
{
public:
    using Exception::Exception;
};

class EParserError : public Exception
{
public:
    using Exception::Exception;
};

class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};

class EInvalidCast : public Exception
{
public:
    EInvalidCast()
        : Exception(QStringLiteral("Invalid class typecast"))
    {
    }
};
