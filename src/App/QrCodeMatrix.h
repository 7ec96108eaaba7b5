#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

// The modules of a QR Code symbol (byte mode, smallest version, best mask), for the QRCode item
// of the style kit, which draws them.
class QrCodeMatrix : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Rows of dark (true) and light modules; a text beyond the capacity of version 40 is cut.
    static QVector<QVector<bool>> encode(const QString& value, const QString& level);

    // The same as a flat list (row after row) for QML; its length is the square of the side.
    Q_INVOKABLE QVariantList modules(const QString& value, const QString& level) const;
};
