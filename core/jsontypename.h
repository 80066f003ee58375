#ifndef JSONTYPENAME_H
#define JSONTYPENAME_H

#include <QJsonValue>
#include <QString>

// What a JSON value is, as a job file's messages name it ("expected a number, found a text").
inline QString jsonTypeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "true or false";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a text";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    default: return "nothing";
    }
}

#endif
