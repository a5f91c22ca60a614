#pragma once

#include <QByteArray>
#include <QString>

namespace persistence {

// A property's declared type, in the one-letter type codes records are declared with: "i", "q",
// "B", "c", "d", or "@\"ClassName\"" for an object of that class.
class TypeCode
{
public:
    enum class Kind {
        SignedInteger,   // i l q s
        UnsignedInteger, // I L Q S
        Bool,            // B
        Character,       // c C (also the one-byte Boolean flag)
        Real,            // f d
        Object,          // @"ClassName"
        Other,           // anything else
    };

    explicit TypeCode(const QByteArray &code);

    const QByteArray &code() const { return m_code; }
    Kind kind() const { return m_kind; }
    // The declared class of an object code, empty otherwise.
    const QString &className() const { return m_className; }

    bool isObject() const { return m_kind == Kind::Object; }
    bool isIntegral() const
    {
        return m_kind == Kind::SignedInteger || m_kind == Kind::UnsignedInteger;
    }

private:
    QByteArray m_code;
    Kind m_kind;
    QString m_className;
};

} // namespace persistence
