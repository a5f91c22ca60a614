/*
 * Sorts a property's type code into a kind once, at construction, so callers test kind() rather
 * than the letters; an object code also keeps its class name.
 */
#include "persistence/TypeCode.h"

namespace persistence {

namespace {

TypeCode::Kind kindOf(const QByteArray &code)
{
    if (code.size() == 1) {
        switch (code.at(0)) {
        case 'i':
        case 'l':
        case 'q':
        case 's':
            return TypeCode::Kind::SignedInteger;
        case 'I':
        case 'L':
        case 'Q':
        case 'S':
            return TypeCode::Kind::UnsignedInteger;
        case 'B':
            return TypeCode::Kind::Bool;
        case 'c':
        case 'C':
            return TypeCode::Kind::Character;
        case 'f':
        case 'd':
            return TypeCode::Kind::Real;
        default:
            return TypeCode::Kind::Other;
        }
    }
    // An object code needs at least one character between its quotes: a code of size 3 (the @ and
    // two quotes) falls to Other.
    if (code.size() > 3 && code.startsWith("@\"") && code.endsWith('"'))
        return TypeCode::Kind::Object;
    return TypeCode::Kind::Other;
}

} // namespace

TypeCode::TypeCode(const QByteArray &code)
    : m_code(code)
    , m_kind(kindOf(code))
{
    // For @"Foo" (6 bytes), mid(2, 3) takes the name between the quotes, Foo.
    if (m_kind == Kind::Object)
        m_className = QString::fromLatin1(code.mid(2, code.size() - 3));
}

} // namespace persistence
